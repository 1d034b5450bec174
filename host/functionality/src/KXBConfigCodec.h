// KXBConfigCodec: how the values of configurations travel in a configuration message.
// Every function works on the element standing under the iterator: read fills the value
// from it (0; -1 when it cannot be read), write fills it from the value (0; -1 when the
// message refuses a text). Records are child elements named after their fields; lists
// and sets are repeated <Item> children; identifiers are in their text form (a map's are <Entry> with <Name> and <Value>).
// A record's absent field reads as the field's default (an optional one: unspecified),
// so hand-written reports may leave out what they do not know.
// Internal to the functionality library.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBEnvTypeName.h"
#include "kxb/KXBIPAddress.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOS.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBQoS.h"
#include "kxb/KXGEnvCapability.h"
#include "kxb/KXGNetVEth.h"
#include "kxb/KXGTemplate.h"
#include "kxb/KXNVMDevice.h"

namespace KXB::ConfigCodec {

inline constexpr const char* kItem = "Item";

int read(const KXBMessageIterator& it, std::string& value);
int read(const KXBMessageIterator& it, int& value);
int read(const KXBMessageIterator& it, unsigned int& value);
int read(const KXBMessageIterator& it, std::int64_t& value);
int read(const KXBMessageIterator& it, bool& value);
int read(const KXBMessageIterator& it, KXBEnvTypeName& value);
int read(const KXBMessageIterator& it, KXBGUID& value);
int read(const KXBMessageIterator& it, KXBIPAddress& value);
int read(const KXBMessageIterator& it, KXBOS& value);
int read(const KXBMessageIterator& it, KXBQoS& value);
int read(const KXBMessageIterator& it, KXG::KXGTemplate& value);
int read(const KXBMessageIterator& it, KXG::KXGEnvCapability& value);
int read(const KXBMessageIterator& it, KXG::KXGNetVEth& value);
int read(const KXBMessageIterator& it, KXN::KXNVMDeviceSP& value);
int read(const KXBMessageIterator& it, std::map<std::string, std::string>& value);
template <class T>
int read(const KXBMessageIterator& it, std::vector<T>& value);
template <class T, class C>
int read(const KXBMessageIterator& it, std::set<T, C>& value);
int read(const KXBMessageIterator& it, KXN::KXNVMDeviceList& value);

int write(KXBMessageIterator& it, const std::string& value);
int write(KXBMessageIterator& it, int value);
int write(KXBMessageIterator& it, unsigned int value);
int write(KXBMessageIterator& it, std::int64_t value);
int write(KXBMessageIterator& it, bool value);
int write(KXBMessageIterator& it, const KXBEnvTypeName& value);
int write(KXBMessageIterator& it, const KXBGUID& value);
int write(KXBMessageIterator& it, const KXBIPAddress& value);
int write(KXBMessageIterator& it, const KXBOS& value);
int write(KXBMessageIterator& it, const KXBQoS& value);
int write(KXBMessageIterator& it, const KXG::KXGTemplate& value);
int write(KXBMessageIterator& it, const KXG::KXGEnvCapability& value);
int write(KXBMessageIterator& it, const KXG::KXGNetVEth& value);
int write(KXBMessageIterator& it, const KXN::KXNVMDeviceSP& value);
int write(KXBMessageIterator& it, const std::map<std::string, std::string>& value);
template <class T>
int write(KXBMessageIterator& it, const std::vector<T>& value);
template <class T, class C>
int write(KXBMessageIterator& it, const std::set<T, C>& value);
int write(KXBMessageIterator& it, const KXN::KXNVMDeviceList& value);

// A record's field: the child name, read into value; an absent child leaves value alone.
template <class T>
int readField(const KXBMessageIterator& it, const char* name, T& value) {
  if (it.seek(std::string(name)) != 0) return 0;
  T read_value{};
  const int rc = read(it, read_value);
  it.leaveElement();
  if (rc != 0) return -1;
  value = std::move(read_value);
  return 0;
}
template <class T>
int readField(const KXBMessageIterator& it, const char* name, KXBOptionalProperty<T>& value) {
  value = KXBOptionalProperty<T>();
  if (it.seek(std::string(name)) != 0) return 0;
  T read_value{};
  const int rc = read(it, read_value);
  it.leaveElement();
  if (rc != 0) return -1;
  value.set(std::move(read_value));
  return 0;
}
template <class T>
int writeField(KXBMessageIterator& it, const char* name, const T& value) {
  if (it.addChild(std::string(name)) != 0) return -1;
  const int rc = write(it, value);
  it.leaveElement();
  return rc;
}
template <class T>
int writeField(KXBMessageIterator& it, const char* name, const KXBOptionalProperty<T>& value) {
  return value.isSpecified() ? writeField(it, name, value.get()) : 0;
}

template <class Container, class Add>
int readItems(const KXBMessageIterator& it, Container& value, const Add& add) {
  value.clear();
  if (it.firstChild(std::string(kItem)) != 0) return 0;
  int rc = 0;
  do {
    typename Container::value_type item{};
    if (read(it, item) != 0) rc = -1;
    else add(value, std::move(item));
  } while (rc == 0 && it.nextSibling(std::string(kItem)) == 0);
  it.leaveElement();
  return rc;
}
template <class T>
int read(const KXBMessageIterator& it, std::vector<T>& value) {
  return readItems(it, value, [](std::vector<T>& v, T&& item) { v.push_back(std::move(item)); });
}
template <class T, class C>
int read(const KXBMessageIterator& it, std::set<T, C>& value) {
  return readItems(it, value, [](std::set<T, C>& v, T&& item) { v.insert(std::move(item)); });
}
template <class Container>
int writeItems(KXBMessageIterator& it, const Container& value) {
  for (const auto& item : value)
    if (writeField(it, kItem, item) != 0) return -1;
  return 0;
}
template <class T>
int write(KXBMessageIterator& it, const std::vector<T>& value) {
  return writeItems(it, value);
}
template <class T, class C>
int write(KXBMessageIterator& it, const std::set<T, C>& value) {
  return writeItems(it, value);
}

// A configuration's attribute: the root's child key.
// Plain: -1 (value unchanged) without a message, when absent or unreadable.
template <class T>
int getPlain(const KXBEnvConfig& config, const std::string& key, T& value) {
  const std::unique_ptr<const KXBMessageIterator> it = config.findElement(key);
  if (!it) return -1;
  T read_value{};
  if (read(*it, read_value) != 0) return -1;
  value = std::move(read_value);
  return 0;
}
// Optional: absent gives 0 and an unspecified default; -1 (value unchanged) without a
// message or when unreadable.
template <class T>
int getOptional(const KXBEnvConfig& config, const std::string& key, KXBOptionalProperty<T>& value) {
  if (!config.hasMessage()) return -1;
  const std::unique_ptr<const KXBMessageIterator> it = config.findElement(key);
  if (!it) {
    value = KXBOptionalProperty<T>();
    return 0;
  }
  T read_value{};
  if (read(*it, read_value) != 0) return -1;
  value.set(std::move(read_value));
  return 0;
}
template <class T>
int setPlain(KXBEnvConfig& config, const std::string& key, const T& value) {
  const std::unique_ptr<KXBMessageIterator> it = config.replaceElement(key);
  if (!it) return -1;
  if (write(*it, value) == 0) return 0;
  config.removeElement(key);
  return -1;
}
template <class T>
int setOptional(KXBEnvConfig& config, const std::string& key, const KXBOptionalProperty<T>& value) {
  if (!value.isSpecified()) {
    config.removeElement(key);
    return 0;
  }
  return setPlain(config, key, value.get());
}

}  // namespace KXB::ConfigCodec
