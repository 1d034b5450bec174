// KXBDiskImage: one ".iso" or ".dmg" file found on an image library share (element 2259
// of the disk image library's messages; table DiskImage). Every field is optional: an
// update writes only the specified ones.
// Plain value: no locking; one thread at a time uses a given record.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

struct KXBDiskImage {
  KXBOptionalProperty<KXBGUID> id;
  KXBOptionalProperty<KXBGUID> fileShareId;
  KXBOptionalProperty<std::string> name;          // the last component of relativePath
  KXBOptionalProperty<std::string> text;          // the client's free text
  KXBOptionalProperty<std::string> relativePath;  // inside the share, backslash-separated
  KXBOptionalProperty<std::string> fullPath;      // share path + '\' + relativePath, as scanned
  KXBOptionalProperty<bool> enabled;
  KXBOptionalProperty<long long> size;            // bytes
};

using KXBDiskImageID = KXBGUID;
using KXBDiskImageIDList = std::set<KXBGUID>;
using KXBDiskImageList = std::vector<KXBDiskImage>;

}  // namespace KXB
