// KXBImageInfo: the answer of a disk image identification (element 2272 of the disk image
// library's messages): a status and, when found, the image.
// Layout (marked namespace 308, type 376): 2273 status, 2259 the image (a KXBDiskImage
// element); each child is there exactly when its field is specified.
// Plain value: no locking; one thread at a time uses a given record.
#pragma once

#include "kxb/KXBDiskImage.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBImageInfo {
  static constexpr int kNamespace = 308;
  static constexpr int kType = 376;
  static constexpr int kStatusElement = 2273;
  static constexpr int kImageElement = 2259;

  enum Status {
    Found = 0,       // image holds the registered image
    NotUNCPath = 1,  // the path does not begin with two backslashes
    NotFound = 2,    // no registered image there, or the credentials differ
  };
  KXBOptionalProperty<int> status;
  KXBOptionalProperty<KXBDiskImage> image;

  // 0, or -1 when a present field is not of its form (the record is then unchanged).
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBImageInfo& info) const;
  };
  struct Writer : KXBWriterBase {
    static int getNSID() noexcept { return kNamespace; }
    static int getTypeID() noexcept { return kType; }
    int operator()(KXBMessageIterator& it, const KXBImageInfo& info) const;
  };
};

bool operator==(const KXBImageInfo& a, const KXBImageInfo& b);

}  // namespace KXB
