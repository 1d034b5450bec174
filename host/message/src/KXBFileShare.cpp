/*
 * Converts a file share record to and from child elements of the current element, and compares two
 * records field by field. The reader fills a local record and hands it over at the end, while the
 * writer puts fields straight into the message. Key and value type must agree between the two
 * lists.
 */
#include "kxb/KXBFileShare.h"

#include <cstdint>

#include "KXBOptionalElement.h"

namespace KXB {

using detail::readOptionalElement;
using detail::writeOptionalElement;

int KXBFileShare::Reader::operator()(const KXBMessageIterator& it, KXBFileShare& share) const {
  // Starts from a fresh record, so values the caller's share held before cannot leak into a
  // successful result.
  KXBFileShare read;
  // All ten reads run whatever the others return, because | does not short-circuit. Status and
  // flags are read as 32-bit numbers, time and size as 64-bit ones, matching the writer.
  const int failed = readOptionalElement<KXBGUID>(it, kIdElement, read.id) |
                     readOptionalElement<std::string>(it, kNameElement, read.name) |
                     readOptionalElement<std::string>(it, kPathElement, read.path) |
                     readOptionalElement<std::string>(it, kTextElement, read.text) |
                     readOptionalElement<std::string>(it, kUserElement, read.user) |
                     readOptionalElement<std::string>(it, kPasswordElement, read.password) |
                     readOptionalElement<std::int32_t>(it, kStatusElement, read.status) |
                     readOptionalElement<std::int64_t>(it, kTimeElement, read.time) |
                     readOptionalElement<std::int32_t>(it, kFlagsElement, read.flags) |
                     readOptionalElement<std::int64_t>(it, kSizeElement, read.size);
  if (failed != 0) return -1;
  share = std::move(read);
  return 0;
}

int KXBFileShare::Writer::operator()(KXBMessageIterator& it, const KXBFileShare& share) const {
  // A failed field does not stop the remaining ones, and those already written stay in the
  // element; the caller only learns that something failed.
  const int failed = writeOptionalElement<KXBGUID>(it, kIdElement, share.id) |
                     writeOptionalElement<std::string>(it, kNameElement, share.name) |
                     writeOptionalElement<std::string>(it, kPathElement, share.path) |
                     writeOptionalElement<std::string>(it, kTextElement, share.text) |
                     writeOptionalElement<std::string>(it, kUserElement, share.user) |
                     writeOptionalElement<std::string>(it, kPasswordElement, share.password) |
                     writeOptionalElement<std::int32_t>(it, kStatusElement, share.status) |
                     writeOptionalElement<std::int64_t>(it, kTimeElement, share.time) |
                     writeOptionalElement<std::int32_t>(it, kFlagsElement, share.flags) |
                     writeOptionalElement<std::int64_t>(it, kSizeElement, share.size);
  return failed != 0 ? -1 : 0;
}

bool operator==(const KXBFileShare& a, const KXBFileShare& b) {
  // User and password count as well, so two shares with the same path but different credentials
  // are unequal.
  return a.id.sameAs(b.id) && a.name.sameAs(b.name) && a.path.sameAs(b.path) && a.text.sameAs(b.text) &&
         a.user.sameAs(b.user) && a.password.sameAs(b.password) && a.status.sameAs(b.status) && a.time.sameAs(b.time) &&
         a.flags.sameAs(b.flags) && a.size.sameAs(b.size);
}

}  // namespace KXB
