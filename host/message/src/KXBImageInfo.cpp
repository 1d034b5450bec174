/*
 * Reads, writes and compares a status together with a nested disk image, each in its own child
 * element.
 */
#include "kxb/KXBImageInfo.h"

#include <cstdint>

#include "KXBOptionalElement.h"

namespace KXB {

int KXBImageInfo::Reader::operator()(const KXBMessageIterator& it, KXBImageInfo& info) const {
  KXBImageInfo read;
  // The image counts like a plain field: if it fails, the status read beside it is dropped too and
  // info keeps its old content.
  const int failed = detail::readOptionalElement<std::int32_t>(it, kStatusElement, read.status) |
                     detail::readOptionalElement<KXBDiskImage>(it, kImageElement, read.image);
  if (failed != 0) return -1;
  info = std::move(read);
  return 0;
}

int KXBImageInfo::Writer::operator()(KXBMessageIterator& it, const KXBImageInfo& info) const {
  const int failed = detail::writeOptionalElement<std::int32_t>(it, kStatusElement, info.status) |
                     detail::writeOptionalElement<KXBDiskImage>(it, kImageElement, info.image);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBImageInfo& a, const KXBImageInfo& b) {
  return a.status.sameAs(b.status) && a.image.sameAs(b.image);
}

}  // namespace KXB
