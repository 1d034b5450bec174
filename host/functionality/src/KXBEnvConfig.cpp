/*
 * Holds an environment's configuration as one message and reads or writes its elements by name or
 * numeric id. Copies of the object share the message until one of them writes. Changes made here
 * reach the message through writableMessage, which creates it or splits off a private copy, while
 * lookups work on the shared one. List attributes are kept as repeated elements, and their absence
 * is told apart from an empty list.
 */
#include "kxb/KXBEnvConfig.h"

#include <utility>

#include "KXBConfigCodec.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBReaderSimple.h"

namespace KXB {

using namespace ConfigCodec;

KXBEnvConfig::KXBEnvConfig() noexcept = default;
KXBEnvConfig::KXBEnvConfig(std::unique_ptr<KXBMessage> message) noexcept : message_(std::move(message)) {}
KXBEnvConfig::~KXBEnvConfig() = default;
// A copy shares message_ and only raises its count, so configurations are cheap to pass by value.
// The real copy is put off until one of the holders writes.
KXBEnvConfig::KXBEnvConfig(const KXBEnvConfig&) noexcept = default;
KXBEnvConfig& KXBEnvConfig::operator=(const KXBEnvConfig&) noexcept = default;
KXBEnvConfig::KXBEnvConfig(KXBEnvConfig&&) noexcept = default;
KXBEnvConfig& KXBEnvConfig::operator=(KXBEnvConfig&&) noexcept = default;

// Any change must go through here, or it would show in the other configurations that share the
// message. Example: after b = a the count is 2; a setter on b copies the message, b then holds its
// own with a count of 1, and a keeps the old content. With no message yet, an empty one is made.
KXBMessage& KXBEnvConfig::writableMessage() {
  if (!message_) message_ = std::make_shared<KXBMessage>("configuration");
  // A count of 1 cannot rise behind our back: only this object holds the message, and
  // one thread at a time uses it. A stale higher count only costs a needless copy.
  else if (message_.use_count() > 1) message_.reset(message_->copy());
  return *message_;
}

// Gives an iterator standing on the element, or null both when there is no message and when the
// key is not found.
std::unique_ptr<const KXBMessageIterator> KXBEnvConfig::findElement(const std::string& key) const {
  if (!message_) return nullptr;
  // message_ points to a non-const message even in a const method; as_const picks the read-only
  // iterator, so a lookup cannot change a message that others share.
  std::unique_ptr<const KXBMessageIterator> it(std::as_const(*message_).getIterator());
  if (it->seek(key) != 0) return nullptr;
  return it;
}

// Leaves the caller on a new, empty element that takes the place of whatever had this key. On null
// the old elements are already gone.
std::unique_ptr<KXBMessageIterator> KXBEnvConfig::replaceElement(const std::string& key) {
  removeElement(key);
  // Taken only after the removal, since removeElement may have swapped message_ for a private
  // copy. If it did, this second call finds a count of 1 and copies nothing.
  std::unique_ptr<KXBMessageIterator> it(writableMessage().getIterator());
  if (it->addChild(key) != 0) return nullptr;
  return it;
}

// Removes each element with this key, not just the first: the loop seeks again until nothing is
// found.
void KXBEnvConfig::removeElement(const std::string& key) {
  // Looking first keeps a removal that has nothing to remove from copying a shared message.
  if (!message_ || !findElement(key)) return;
  std::unique_ptr<KXBMessageIterator> it(writableMessage().getIterator());
  while (it->seek(key) == 0) it->removeElement();
}

int KXBEnvConfig::getStringListAttr(StringSet& values, int elementId) const {
  return getOptionalListAttribute(values, elementId);
}

int KXBEnvConfig::getChildTypes(StringSet& values) const {
  return getStringListAttr(values, kChildTypesElement);
}

int KXBEnvConfig::setChildTypes(const std::set<std::string>& types) {
  return setStringListAttr(StringSet(types), kChildTypesElement);
}

// Replaces the whole list. Unspecified leaves no element, an empty list leaves one empty element,
// and {"a", "b"} leaves two elements. getOptionalListAttribute reads the same three forms back, so
// the two must change together.
int KXBEnvConfig::setStringListAttr(const StringSet& values, int elementId) {
  // Clearing a list in a configuration without a message must not create one.
  if (!message_ && !values.isSpecified()) return 0;
  std::unique_ptr<KXBMessageIterator> it(writableMessage().getIterator());
  while (it->seek(elementId) == 0) it->removeElement();
  if (!values.isSpecified()) return 0;
  // One empty element is how an explicitly empty list is written.
  if (values.get().empty()) return it->putValue(std::string(), elementId) == 0 ? 0 : -1;
  // A failure here returns with the old list removed and the values before the failing one already
  // written.
  for (const std::string& value : values.get())
    if (it->putValue(value, elementId) != 0) return -1;
  return 0;
}

// Returns -1 only when there is no message, and then values is left as it was. An absent list is a
// success with values empty and unspecified, so callers must check isSpecified as well.
int KXBEnvConfig::getOptionalListAttribute(StringSet& values, int elementId) const {
  if (!message_) return -1;
  values.get().clear();
  values.specify(false);

  const std::unique_ptr<const KXBMessageIterator> it(std::as_const(*message_).getIterator());
  // The elements are asked for as required so that a missing list makes the read fail; hasChild
  // then tells that case from a bad value.
  const int read = it->getObject(values.get(), KXBReaderSet(KXBStringReader(), elementId, KXBReaderRequired));
  // A failed read with no such element is an absent list; a present one that did not
  // read completely still counts as given, with what was read.
  if (read != 0 && it->hasChild(elementId) != 0) return 0;

  // One empty element is how an explicitly empty list is written.
  if (values.get().size() == 1 && values.get().begin()->empty()) values.get().clear();
  values.specify(true);
  return 0;
}

// A plain type name has no unspecified state, so the result code has to carry it: typedConfig and
// the report's reader both take a nonzero result as a configuration without a type.
int KXBEnvConfig::getType(KXBEnvTypeName& type) const { return getPlain(*this, "Type", type); }
int KXBEnvConfig::setType(const KXBEnvTypeName& type) { return setPlain(*this, "Type", type); }
int KXBEnvConfig::getName(KXBOptionalProperty<std::string>& name) const { return getOptional(*this, "Name", name); }
int KXBEnvConfig::setName(const KXBOptionalProperty<std::string>& name) { return setOptional(*this, "Name", name); }
int KXBEnvConfig::getDescription(KXBOptionalProperty<std::string>& description) const {
  return getOptional(*this, "Description", description);
}
int KXBEnvConfig::setDescription(const KXBOptionalProperty<std::string>& description) {
  return setOptional(*this, "Description", description);
}
int KXBEnvConfig::getHostname(KXBOptionalProperty<std::string>& hostname) const {
  return getOptional(*this, "Hostname", hostname);
}
int KXBEnvConfig::setHostname(const KXBOptionalProperty<std::string>& hostname) {
  return setOptional(*this, "Hostname", hostname);
}

// A configuration without an OS element succeeds and gives a default KXBOS. Only a missing message
// or an unreadable element returns -1.
int KXBEnvConfig::getOS(KXBOS& os) const {
  if (!message_) return -1;
  const std::unique_ptr<const KXBMessageIterator> it = findElement("OS");
  // Read into a local first, so that a failure leaves the caller's os untouched.
  KXBOS read_os;
  if (it && read(*it, read_os) != 0) return -1;
  os = std::move(read_os);
  return 0;
}
int KXBEnvConfig::setOS(const KXBOS& os) { return setPlain(*this, "OS", os); }

int KXBEnvConfig::getArchitecture(KXBOptionalProperty<std::string>& architecture) const {
  return getOptional(*this, "Architecture", architecture);
}
int KXBEnvConfig::setArchitecture(const KXBOptionalProperty<std::string>& architecture) {
  return setOptional(*this, "Architecture", architecture);
}
int KXBEnvConfig::getAddresses(AddressList& addresses) const { return getOptional(*this, "Addresses", addresses); }
int KXBEnvConfig::setAddresses(const AddressList& addresses) { return setOptional(*this, "Addresses", addresses); }
int KXBEnvConfig::getNameServers(StringList& servers) const { return getOptional(*this, "NameServers", servers); }
int KXBEnvConfig::setNameServers(const StringList& servers) { return setOptional(*this, "NameServers", servers); }
int KXBEnvConfig::getSearchDomains(StringList& domains) const {
  return getOptional(*this, "SearchDomains", domains);
}
int KXBEnvConfig::setSearchDomains(const StringList& domains) {
  return setOptional(*this, "SearchDomains", domains);
}

int KXBEnvConfig::getBaseSampleId(KXBOptionalProperty<KXBGUID>& id) const {
  return getOptional(*this, "BaseSampleId", id);
}
int KXBEnvConfig::setBaseSampleId(const KXBOptionalProperty<KXBGUID>& id) {
  return setOptional(*this, "BaseSampleId", id);
}

// The key may also be a path: KXBEnvParsedFacts::parse passes "OS/Platform" to get one field of
// the OS record.
int KXBEnvConfig::getStringAttr(const std::string& key, KXBOptionalProperty<std::string>& value) const {
  return getOptional(*this, key, value);
}
int KXBEnvConfig::setStringAttr(const std::string& key, const KXBOptionalProperty<std::string>& value) {
  return setOptional(*this, key, value);
}

}  // namespace KXB
