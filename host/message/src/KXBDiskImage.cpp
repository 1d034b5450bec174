/*
 * Moves a disk image record between the program and the children of the current message element,
 * and compares two such records. Reader and writer pair the same element keys with the same value
 * types, so a new field has to go into both and into operator==.
 */
#include "kxb/KXBDiskImage.h"

#include <cstdint>

#include "KXBOptionalElement.h"

namespace KXB {

using detail::readOptionalElement;
using detail::writeOptionalElement;

int KXBDiskImage::Reader::operator()(const KXBMessageIterator& it, KXBDiskImage& image) const {
  KXBDiskImage read;
  // Joined with | and not ||, so one failing field does not keep the others from being tried. A
  // single nonzero result survives the joining: 0 | -1 | 0 is -1, and the whole read fails.
  const int failed = readOptionalElement<KXBGUID>(it, kIdElement, read.id) |
                     readOptionalElement<KXBGUID>(it, kFileShareIdElement, read.fileShareId) |
                     readOptionalElement<std::string>(it, kNameElement, read.name) |
                     readOptionalElement<std::string>(it, kTextElement, read.text) |
                     readOptionalElement<std::string>(it, kRelativePathElement, read.relativePath) |
                     readOptionalElement<std::string>(it, kFullPathElement, read.fullPath) |
                     readOptionalElement<bool>(it, kEnabledElement, read.enabled) |
                     readOptionalElement<std::int64_t>(it, kSizeElement, read.size);
  if (failed != 0) return -1;
  // Replaces the caller's record whole, with no merging of old fields, and only after all the
  // reads succeeded; on -1 it is unchanged.
  image = std::move(read);
  return 0;
}

int KXBDiskImage::Writer::operator()(KXBMessageIterator& it, const KXBDiskImage& image) const {
  // Nothing is taken back when a field fails, so after -1 the element may be partly filled.
  const int failed = writeOptionalElement<KXBGUID>(it, kIdElement, image.id) |
                     writeOptionalElement<KXBGUID>(it, kFileShareIdElement, image.fileShareId) |
                     writeOptionalElement<std::string>(it, kNameElement, image.name) |
                     writeOptionalElement<std::string>(it, kTextElement, image.text) |
                     writeOptionalElement<std::string>(it, kRelativePathElement, image.relativePath) |
                     writeOptionalElement<std::string>(it, kFullPathElement, image.fullPath) |
                     writeOptionalElement<bool>(it, kEnabledElement, image.enabled) |
                     writeOptionalElement<std::int64_t>(it, kSizeElement, image.size);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBDiskImage& a, const KXBDiskImage& b) {
  return a.id.sameAs(b.id) && a.fileShareId.sameAs(b.fileShareId) && a.name.sameAs(b.name) && a.text.sameAs(b.text) &&
         a.relativePath.sameAs(b.relativePath) && a.fullPath.sameAs(b.fullPath) && a.enabled.sameAs(b.enabled) &&
         a.size.sameAs(b.size);
}

}  // namespace KXB
