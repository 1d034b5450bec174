// KXBImageInfo: the answer of a disk image identification (element 2272 of the disk image
// library's messages): a status and, when found, the image.
// Plain value: no locking; one thread at a time uses a given record.
#pragma once

#include "kxb/KXBDiskImage.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

struct KXBImageInfo {
  enum Status {
    Found = 0,       // image holds the registered image
    NotUNCPath = 1,  // the path does not begin with two backslashes
    NotFound = 2,    // no registered image there, or the credentials differ
  };
  KXBOptionalProperty<int> status;
  KXBOptionalProperty<KXBDiskImage> image;
};

}  // namespace KXB
