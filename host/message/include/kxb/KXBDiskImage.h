// KXBDiskImage: one ".iso" or ".dmg" file found on an image library share (element 2259
// of the disk image library's messages; table DiskImage). Every field is optional: an
// update writes only the specified ones.
// Layout (each field a child of the image's element, marked namespace 308, type 375; a
// child is there exactly when its field is specified):
//   1010 id, 2260 fileShareId, 1011 name, 1012 text, 2261 relativePath, 2262 fullPath
//   (plain text), 1190 enabled (true/false), 2263 size (bytes).
// Plain value: no locking; one thread at a time uses a given record.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBDiskImage {
  static constexpr int kNamespace = 308;
  static constexpr int kType = 375;
  static constexpr int kIdElement = 1010;
  static constexpr int kFileShareIdElement = 2260;
  static constexpr int kNameElement = 1011;
  static constexpr int kTextElement = 1012;
  static constexpr int kRelativePathElement = 2261;
  static constexpr int kFullPathElement = 2262;
  static constexpr int kEnabledElement = 1190;
  static constexpr int kSizeElement = 2263;

  KXBOptionalProperty<KXBGUID> id;
  KXBOptionalProperty<KXBGUID> fileShareId;
  KXBOptionalProperty<std::string> name;          // the last component of relativePath
  KXBOptionalProperty<std::string> text;          // the client's free text
  KXBOptionalProperty<std::string> relativePath;  // inside the share, backslash-separated
  KXBOptionalProperty<std::string> fullPath;      // share path + '\' + relativePath, as scanned
  KXBOptionalProperty<bool> enabled;
  KXBOptionalProperty<long long> size;            // bytes

  // 0, or -1 when a present field is not of its form (the record is then unchanged).
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBDiskImage& image) const;
  };
  struct Writer : KXBWriterBase {
    static int getNSID() noexcept { return kNamespace; }
    static int getTypeID() noexcept { return kType; }
    int operator()(KXBMessageIterator& it, const KXBDiskImage& image) const;
  };
};

// Field by field, the specified flags included.
bool operator==(const KXBDiskImage& a, const KXBDiskImage& b);

using KXBDiskImageID = KXBGUID;
using KXBDiskImageIDList = std::set<KXBGUID>;
using KXBDiskImageList = std::vector<KXBDiskImage>;

}  // namespace KXB
