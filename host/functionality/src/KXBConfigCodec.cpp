/*
 * Translates configuration values to and from message elements, with one read and one write
 * overload per type. Record overloads hand each field to readField or writeField, which step into
 * the named child, call the overload for the field's type and step out again, so lists, devices
 * and nested records recurse through the same set until a scalar ends it. The iterator is shared
 * by all levels: whatever enters a child must leave it before returning, on failure too, or the
 * caller's next field is looked up in the wrong element.
 */
#include "KXBConfigCodec.h"

#include <limits>

#include "kxb/KXNVMDeviceClasses.h"

namespace KXB::ConfigCodec {

int read(const KXBMessageIterator& it, std::string& value) {
  value = it.getText();
  return 0;
}
int read(const KXBMessageIterator& it, int& value) { return it.getValueInt(value) == 0 ? 0 : -1; }
// Goes through 64 bits so that the range can be checked before narrowing: with a 32-bit unsigned
// int 4294967295 is accepted, while -1 and 4294967296 fail and leave value alone.
int read(const KXBMessageIterator& it, unsigned int& value) {
  std::int64_t wide = 0;
  if (it.getValueInt64(wide) != 0 || wide < 0 || wide > std::numeric_limits<unsigned int>::max()) return -1;
  value = static_cast<unsigned int>(wide);
  return 0;
}
int read(const KXBMessageIterator& it, std::int64_t& value) { return it.getValueInt64(value) == 0 ? 0 : -1; }
int read(const KXBMessageIterator& it, bool& value) { return it.getValueBool(value) == 0 ? 0 : -1; }
int read(const KXBMessageIterator& it, KXBEnvTypeName& value) {
  const std::string text = it.getText();
  if (text.size() >= 16) return -1;  // a longer name is not a type name, not a truncated one
  value = text;
  return 0;
}

int read(const KXBMessageIterator& it, KXBGUID& value) { return value.fromString(it.getText()) ? 0 : -1; }
int write(KXBMessageIterator& it, const KXBGUID& value) { return write(it, value.toString()); }

// An absent child leaves its local empty and still succeeds, so an address without Netmask gets an
// empty mask; write mirrors this by leaving an empty mask out.
int read(const KXBMessageIterator& it, KXBIPAddress& value) {
  std::string address, netmask;
  if (readField(it, "Address", address) != 0 || readField(it, "Netmask", netmask) != 0) return -1;
  value = KXBIPAddress(std::move(address), std::move(netmask));
  return 0;
}
int write(KXBMessageIterator& it, const KXBIPAddress& value) {
  if (writeField(it, "Address", value.address()) != 0) return -1;
  return value.netmask().empty() ? 0 : writeField(it, "Netmask", value.netmask());
}

// The single | tries every field even after one has failed, and any -1 makes the result nonzero.
// The record is filled in place, so after a failure it may be partly new; readField avoids that by
// reading into a temporary.
int read(const KXBMessageIterator& it, KXBOS& value) {
  return readField(it, "Platform", value.platform) | readField(it, "Name", value.name) |
                 readField(it, "Third", value.third) | readField(it, "Fourth", value.fourth)
             ? -1
             : 0;
}
// The operands of | have no guaranteed order of evaluation, so neither do the children written
// here. Readers do not depend on it, because readField looks each child up by name.
int write(KXBMessageIterator& it, const KXBOS& value) {
  return writeField(it, "Platform", value.platform) | writeField(it, "Name", value.name) |
                 writeField(it, "Third", value.third) | writeField(it, "Fourth", value.fourth)
             ? -1
             : 0;
}

int read(const KXBMessageIterator& it, KXBQoS& value) {
  return readField(it, "Name", value.name) | readField(it, "Value", value.value) |
                 readField(it, "Plain", value.plain.get())
             ? -1
             : 0;
}
int write(KXBMessageIterator& it, const KXBQoS& value) {
  return writeField(it, "Name", value.name) | writeField(it, "Value", value.value) |
                 writeField(it, "Plain", value.plain.get())
             ? -1
             : 0;
}

int read(const KXBMessageIterator& it, KXG::KXGTemplate& value) {
  return readField(it, "Name", value.name) | readField(it, "Version", value.version) ? -1 : 0;
}
int write(KXBMessageIterator& it, const KXG::KXGTemplate& value) {
  return writeField(it, "Name", value.name) | writeField(it, "Version", value.version) ? -1 : 0;
}

int read(const KXBMessageIterator& it, KXG::KXGEnvCapability& value) {
  return readField(it, "Name", value.name) | readField(it, "On", value.on) ? -1 : 0;
}
int write(KXBMessageIterator& it, const KXG::KXGEnvCapability& value) {
  return writeField(it, "Name", value.name) | writeField(it, "On", value.on) ? -1 : 0;
}

// The names must match those in write exactly: readField takes a child it cannot find for an
// absent field and returns 0, so a mismatch loses the value without an error.
int read(const KXBMessageIterator& it, KXG::KXGNetVEth& value) {
  return readField(it, "Name", value.name) | readField(it, "Addresses", value.addresses) |
                 readField(it, "FirstText", value.firstText) | readField(it, "SecondText", value.secondText) |
                 readField(it, "FirstFlag", value.firstFlag) | readField(it, "SecondFlag", value.secondFlag) |
                 readField(it, "Number", value.number) | readField(it, "IPv4Addresses", value.ipv4Addresses) |
                 readField(it, "IPv6Addresses", value.ipv6Addresses) | readField(it, "LastFlag", value.lastFlag)
             ? -1
             : 0;
}
int write(KXBMessageIterator& it, const KXG::KXGNetVEth& value) {
  return writeField(it, "Name", value.name) | writeField(it, "Addresses", value.addresses) |
                 writeField(it, "FirstText", value.firstText) | writeField(it, "SecondText", value.secondText) |
                 writeField(it, "FirstFlag", value.firstFlag) | writeField(it, "SecondFlag", value.secondFlag) |
                 writeField(it, "Number", value.number) | writeField(it, "IPv4Addresses", value.ipv4Addresses) |
                 writeField(it, "IPv6Addresses", value.ipv6Addresses) | writeField(it, "LastFlag", value.lastFlag)
             ? -1
             : 0;
}

// No Entry gives an empty map and 0. Of two entries with the same Name the later one wins, and an
// entry without Name is stored under the empty key.
int read(const KXBMessageIterator& it, std::map<std::string, std::string>& value) {
  value.clear();
  const std::string entry = "Entry";
  if (it.firstChild(entry) != 0) return 0;
  int rc = 0;
  do {
    std::string name, text;
    rc = readField(it, "Name", name) | readField(it, "Value", text);
    if (rc == 0) value[name] = text;
  } while (rc == 0 && it.nextSibling(entry) == 0);
  // One leaveElement balances the one firstChild, however many siblings were visited, since
  // nextSibling stays on the same level.
  it.leaveElement();
  return rc != 0 ? -1 : 0;
}
int write(KXBMessageIterator& it, const std::map<std::string, std::string>& value) {
  for (const auto& [name, text] : value) {
    if (it.addChild(std::string("Entry")) != 0) return -1;
    const int rc = writeField(it, "Name", name) | writeField(it, "Value", text);
    // Left before rc is checked, so that a refused text does not leave the iterator inside the
    // Entry.
    it.leaveElement();
    if (rc != 0) return -1;
  }
  return 0;
}

// Kind must be read first, as it chooses the class whose fields follow; a missing or empty one
// fails. value is replaced only after the whole device was read.
int read(const KXBMessageIterator& it, KXN::KXNVMDeviceSP& value) {
  std::string kind;
  if (readField(it, "Kind", kind) != 0 || kind.empty()) return -1;
  KXN::KXNVMDeviceSP device = KXN::KXNVMDevice::create(kind);
  // One device of a kind this code does not know must not cost the machine its others.
  if (!device) device = std::make_shared<KXN::KXNVMOtherDevice>(kind);
  if (device->read(it) != 0) return -1;
  value = std::move(device);
  return 0;
}
int write(KXBMessageIterator& it, const KXN::KXNVMDeviceSP& value) {
  if (!value) return -1;
  // The explicit std::string matters: a bare const char* would convert to bool in preference to
  // std::string, and the kind would be written as a flag.
  return writeField(it, "Kind", std::string(value->getKind())) | value->write(it) ? -1 : 0;
}

// The same walk as readItems, but over Device children, in message order. The first unreadable
// device ends the loop and fails the list.
int read(const KXBMessageIterator& it, KXN::KXNVMDeviceList& value) {
  value.clear();
  const std::string device = "Device";
  if (it.firstChild(device) != 0) return 0;
  int rc = 0;
  do {
    KXN::KXNVMDeviceSP item;
    rc = read(it, item);
    if (rc == 0) value.push_back(std::move(item));
  } while (rc == 0 && it.nextSibling(device) == 0);
  it.leaveElement();
  return rc;
}
// A null entry fails the list, and the devices written before it stay in the element; setPlain
// then removes the whole element.
int write(KXBMessageIterator& it, const KXN::KXNVMDeviceList& value) {
  for (const auto& device : value)
    if (writeField(it, "Device", device) != 0) return -1;
  return 0;
}

int write(KXBMessageIterator& it, const std::string& value) { return it.putText(value) == 0 ? 0 : -1; }
int write(KXBMessageIterator& it, int value) { return it.putValueInt(value) == 0 ? 0 : -1; }
// Written as 64 bits because the upper half of the range, such as 3000000000, does not fit an int.
int write(KXBMessageIterator& it, unsigned int value) {
  return it.putValueInt64(static_cast<std::int64_t>(value)) == 0 ? 0 : -1;
}
int write(KXBMessageIterator& it, std::int64_t value) { return it.putValueInt64(value) == 0 ? 0 : -1; }
int write(KXBMessageIterator& it, bool value) { return it.putValueBool(value) == 0 ? 0 : -1; }
int write(KXBMessageIterator& it, const KXBEnvTypeName& value) { return write(it, std::string(value.c_str())); }

}  // namespace KXB::ConfigCodec
