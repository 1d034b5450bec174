/*
 * Reads, writes and merges the owner part of a virtual server request: a required login and two
 * optional texts, each carried as plain text. Reader and writer share the element ids, while merge
 * works on two records in memory.
 */
#include "mn/VirtualServerRequestOwner.h"

#include "kxb/KXBMessageIterator.h"
#include "mn/VirtualServerRequestNamespace.h"
#include "OptionalStringElement.h"
#include "RequiredElement.h"

namespace MN {

using detail::mergeOptional;
using detail::readOptional;
using detail::readRequired;
using detail::writeOptional;

int VirtualServerRequestOwner::Reader::operator()(const KXB::KXBMessageIterator& it,
                                                  VirtualServerRequestOwner& owner) const {
  // Without a login the read ends here, so the two optional fields keep whatever the target held
  // before.
  if (readRequired(it, kLoginElement, [&] { return it.getValue(owner.login, kLoginElement); }) != 0) return -1;
  readOptional(it, kFullNameElement, owner.fullName);
  readOptional(it, kContactElement, owner.contact);
  return 0;
}

const char* VirtualServerRequestOwner::Writer::getStrNSID() noexcept {
  return kVirtualServerRequestNamespace;
}

const char* VirtualServerRequestOwner::Writer::getStrTypeID() noexcept {
  return "ownerType";
}

int VirtualServerRequestOwner::Writer::operator()(KXB::KXBMessageIterator& it,
                                                  const VirtualServerRequestOwner& owner) const {
  it.putValue(owner.login, kLoginElement);
  writeOptional(it, kFullNameElement, owner.fullName);
  writeOptional(it, kContactElement, owner.contact);
  return 0;
}

VirtualServerRequestOwner& VirtualServerRequestOwner::merge(const VirtualServerRequestOwner& other) {
  // The login has no specified flag, so empty means "keep"; a specified empty contact does
  // replace.
  if (!other.login.empty()) login = other.login;
  mergeOptional(fullName, other.fullName);
  mergeOptional(contact, other.contact);
  return *this;
}

}  // namespace MN
