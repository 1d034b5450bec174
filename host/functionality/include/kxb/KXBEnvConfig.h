// KXBEnvConfig: an environment's configuration, backed by a message whose root element
// is the configuration element; its attributes are children of that root, each named as
// its getter without "get" (kxb/KXBEnvConfigKeys.h gives the layout). A configuration may
// also stand without a message (nothing known yet): every read then fails with -1 and
// leaves its target as it was; the first write makes an empty message.
//
// Getters come in two forms:
// - plain (int getX(T&) const): 0 and the value; -1, target unchanged, when the element is
//   absent or unreadable or there is no message;
// - optional (int getX(KXBOptionalProperty<T>&) const): 0 with a specified value when the
//   element is present, 0 with an unspecified default value when it is absent; -1
//   (target unchanged) without a message or when the element cannot be read.
// Setters return 0 (-1 when the value cannot be carried, e.g. text XML refuses); an
// optional setter given an unspecified value removes the element.
//
// Ownership: copies are cheap and independent values: they share one message until one
// of them writes, which then takes its own deep copy first (copy on write).
// Thread-safety: thread-compatible: one thread at a time uses a given configuration;
// distinct configurations, copies included, may be used on distinct threads.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBEnvTypeName.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBIPAddress.h"
#include "kxb/KXBMessageFwd.h"
#include "kxb/KXBOS.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

using KXBIPAddressList = std::vector<KXBIPAddress>;
// The optional values the configuration setters take, as the sample loaders name them.
using KXBBoolOptionalProperty = KXBOptionalProperty<bool>;
using KXBStringOptionalProperty = KXBOptionalProperty<std::string>;

class KXBEnvConfig {
 public:
  using StringSet = KXBOptionalProperty<std::set<std::string>>;
  using StringList = KXBOptionalProperty<std::vector<std::string>>;
  using AddressList = KXBOptionalProperty<KXBIPAddressList>;

  // Element of a node's configuration that lists the kinds of environments it may hold.
  static constexpr int kChildTypesElement = 2153;

  // A configuration without a message.
  KXBEnvConfig() noexcept;
  // REQUIRES: message is the configuration element's tree (may be null: no message).
  explicit KXBEnvConfig(std::unique_ptr<KXBMessage> message) noexcept;
  virtual ~KXBEnvConfig();

  KXBEnvConfig(const KXBEnvConfig&) noexcept;
  KXBEnvConfig& operator=(const KXBEnvConfig&) noexcept;
  KXBEnvConfig(KXBEnvConfig&&) noexcept;
  KXBEnvConfig& operator=(KXBEnvConfig&&) noexcept;

  bool hasMessage() const noexcept { return message_ != nullptr; }
  // The configuration element's tree; null without a message. Valid until the next
  // write through this configuration.
  const KXBMessage* getMessage() const noexcept { return message_.get(); }

  // Reads every child with elementId, one string each, into the holder's set. An absent
  // element leaves the holder empty and unspecified; a single empty element gives a
  // specified, empty set. Returns 0, or -1 (holder unchanged) without a message.
  int getStringListAttr(StringSet& values, int elementId) const;

  // Replaces every child elementId by the holder's strings, one element each (one empty
  // element for a specified, empty set); an unspecified holder only removes. 0, or -1
  // when a text cannot be carried.
  int setStringListAttr(const StringSet& values, int elementId);

  // The child types of a node's configuration (element 2153); as getStringListAttr.
  int getChildTypes(StringSet& values) const;
  int setChildTypes(const std::set<std::string>& types);

  // ---- attributes of every environment ------------------------------------------------
  int getType(KXBEnvTypeName& type) const;  // the environment class's type name
  int setType(const KXBEnvTypeName& type);
  int getName(KXBOptionalProperty<std::string>& name) const;
  int setName(const KXBOptionalProperty<std::string>& name);
  int getDescription(KXBOptionalProperty<std::string>& description) const;
  int setDescription(const KXBOptionalProperty<std::string>& description);
  int getHostname(KXBOptionalProperty<std::string>& hostname) const;
  int setHostname(const KXBOptionalProperty<std::string>& hostname);
  // The OS description; absent, all four texts come back unspecified (result 0).
  int getOS(KXBOS& os) const;
  int setOS(const KXBOS& os);
  int getArchitecture(KXBOptionalProperty<std::string>& architecture) const;
  int setArchitecture(const KXBOptionalProperty<std::string>& architecture);
  // The environment's addresses in the order given.
  int getAddresses(AddressList& addresses) const;
  int setAddresses(const AddressList& addresses);
  int getNameServers(StringList& servers) const;
  int setNameServers(const StringList& servers);
  int getSearchDomains(StringList& domains) const;
  int setSearchDomains(const StringList& domains);
  int setNameservers(const StringList& servers) { return setNameServers(servers); }
  // The sample the environment was made from.
  int getBaseSampleId(KXBOptionalProperty<KXBGUID>& id) const;
  int setBaseSampleId(const KXBOptionalProperty<KXBGUID>& id);

  // ---- any attribute by element name, for values without a getter of their own --------
  // As the optional getters above; an unspecified value removes the element.
  int getStringAttr(const std::string& key, KXBOptionalProperty<std::string>& value) const;
  int setStringAttr(const std::string& key, const KXBOptionalProperty<std::string>& value);

  // ---- raw element access, for the getters of derived configurations --------------------
  // A read-only cursor on the root's child key; null when there is no message or no such
  // child. Owned by the caller; valid until the next write through this configuration.
  std::unique_ptr<const KXBMessageIterator> findElement(const std::string& key) const;
  // Replaces every child key by one new empty child and returns a cursor on it (making a
  // message first when there is none, and taking an own copy of a shared one).
  std::unique_ptr<KXBMessageIterator> replaceElement(const std::string& key);
  // Removes every child key; nothing to remove is no error.
  void removeElement(const std::string& key);

 protected:
  // The body of getStringListAttr; the one place that maps the list's presence onto the
  // holder's specified flag.
  int getOptionalListAttribute(StringSet& values, int elementId) const;

  // The message, unshared: made when missing, deep-copied when another copy shares it.
  KXBMessage& writableMessage();

 private:
  std::shared_ptr<KXBMessage> message_;  // null: a configuration without a message
};

}  // namespace KXB
