/*
 * Reads, writes, clones and creates virtual devices of ten kinds. read and write handle the fields
 * common to all devices and then call readOwn or writeOwn, which a macro generates for each class
 * from that class's field list. One list serves both directions, so a class's own element names
 * can't differ between reading and writing. create looks up a kind string and makes a default
 * device of the matching class, which read can then fill.
 */
#include "kxb/KXNVMDevice.h"

#include <functional>
#include <map>

#include "KXBConfigCodec.h"
#include "kxb/KXNVMDeviceClasses.h"

namespace KXN {

using namespace KXB::ConfigCodec;

KXNVMDevice::~KXNVMDevice() = default;

int KXNVMDevice::read(const KXB::KXBMessageIterator& it) {
  // Bitwise | does not short-circuit: every field is tried even after one fails, and any non-zero
  // code makes the total non-zero, so 0, -1 and 0 give -1. C++ leaves the order of the operands
  // open, so no field may depend on another having been read before it.
  const int common = readField(it, "FirstFlag", firstFlag) | readField(it, "SecondFlag", secondFlag) |
                     readField(it, "DeviceType", deviceType) | readField(it, "ThirdFlag", thirdFlag) |
                     readField(it, "ImagePath", imagePath) | readField(it, "ImageLocation", imageLocation) |
                     readField(it, "ExtraText", extraText) | readField(it, "Text", text) |
                     readField(it, "PlainFlag", plainFlag) | readField(it, "FourthFlag", fourthFlag) |
                     readField(it, "Number", number) | readField(it, "ShareUser", shareUser) |
                     readField(it, "SharePassword", sharePassword) | readField(it, "ExtraNumber", extraNumber);
  // | binds tighter than ?:, so the test is on (common | readOwn(it)), and the class's own fields
  // are read even when a common one failed.
  return common | readOwn(it) ? -1 : 0;
}

int KXNVMDevice::write(KXB::KXBMessageIterator& it) const {
  // As the operands may run in any order, this list does not fix the order of the elements in the
  // message. After a failure the fields that did succeed stay written.
  const int common = writeField(it, "FirstFlag", firstFlag) | writeField(it, "SecondFlag", secondFlag) |
                     writeField(it, "DeviceType", deviceType) | writeField(it, "ThirdFlag", thirdFlag) |
                     writeField(it, "ImagePath", imagePath) | writeField(it, "ImageLocation", imageLocation) |
                     writeField(it, "ExtraText", extraText) | writeField(it, "Text", text) |
                     writeField(it, "PlainFlag", plainFlag) | writeField(it, "FourthFlag", fourthFlag) |
                     writeField(it, "Number", number) | writeField(it, "ShareUser", shareUser) |
                     writeField(it, "SharePassword", sharePassword) | writeField(it, "ExtraNumber", extraNumber);
  return common | writeOwn(it) ? -1 : 0;
}

namespace {

// Pairs a class's kind string with a function that makes a default object of it, so create needs
// just one entry per class.
template <class Device>
std::pair<const std::string, std::function<KXNVMDeviceSP()>> maker() {
  return {Device::kind, [] { return std::make_shared<Device>(); }};
}

}  // namespace

KXNVMDeviceSP KXNVMDevice::create(const std::string& kind) {
  // Built on the first call and only read afterwards. Kinds must differ between classes: of two
  // equal keys the map keeps the first.
  static const std::map<std::string, std::function<KXNVMDeviceSP()>> makers = {
      maker<KXNVMFloppyDiskDevice>(), maker<KXNVMOpticalDiskDevice>(),  maker<KXNVMHardDiskDevice>(),
      maker<KXNVMSCSIDevice>(),       maker<KXNVMPCIDevice>(),          maker<KXNVMSerialPortDevice>(),
      maker<KXNVMParallelPortDevice>(), maker<KXNVMNetworkDevice>(),    maker<KXNVMSoundDevice>(),
      maker<KXNVMUSBDevice>(),
  };
  const auto found = makers.find(kind);
  // Null means the kind is unknown.
  return found == makers.end() ? nullptr : found->second();
}

// Each class's own values, in the order the class holds them.
#define KXN_OWN_FIELDS(Class, FIELDS)                                                          \
  std::shared_ptr<KXNVMDevice> Class::clone() const { return std::make_shared<Class>(*this); } \
  int Class::readOwn(const KXB::KXBMessageIterator& it) {                                      \
    (void)it;                                                                                  \
    return FIELDS(readField, it) ? -1 : 0;                                                     \
  }                                                                                            \
  int Class::writeOwn(KXB::KXBMessageIterator& it) const {                                     \
    (void)it;                                                                                  \
    return FIELDS(writeField, it) ? -1 : 0;                                                    \
  }

// In these lists f is readField or writeField, and a longer list builds on a shorter one: KXN_V12
// with readField becomes readField(it, "Value1", value1) | readField(it, "Value2", value2).
// KXN_NONE gives 0, which counts as success, and uses neither argument; the (void)it above keeps
// the parameter from being reported as unused.
#define KXN_NONE(f, it) 0
#define KXN_V1(f, it) f(it, "Value1", value1)
#define KXN_V12(f, it) KXN_V1(f, it) | f(it, "Value2", value2)
#define KXN_V123(f, it) KXN_V12(f, it) | f(it, "Value3", value3)
#define KXN_V1_9(f, it)                                                                                   \
  KXN_V123(f, it) | f(it, "Value4", value4) | f(it, "Value5", value5) | f(it, "Value6", value6) |         \
      f(it, "Value7", value7) | f(it, "Value8", value8) | f(it, "Value9", value9)
#define KXN_NET(f, it)                                                                                    \
  f(it, "Name", name) | f(it, "AdapterNumber", adapterNumber) | f(it, "Text2", text2) |                   \
      f(it, "Addresses", addresses) | f(it, "Flag1", flag1) | f(it, "Flag2", flag2) | f(it, "Text3", text3) | \
      f(it, "Text4", text4)

// Each list must name members its class really has. A new class needs a line here and an entry in
// create, or it can't be made from its kind.
KXN_OWN_FIELDS(KXNVMFloppyDiskDevice, KXN_V1)
KXN_OWN_FIELDS(KXNVMOpticalDiskDevice, KXN_V123)
KXN_OWN_FIELDS(KXNVMHardDiskDevice, KXN_V1_9)
KXN_OWN_FIELDS(KXNVMSCSIDevice, KXN_NONE)
KXN_OWN_FIELDS(KXNVMPCIDevice, KXN_NONE)
KXN_OWN_FIELDS(KXNVMSerialPortDevice, KXN_V1)
KXN_OWN_FIELDS(KXNVMParallelPortDevice, KXN_NONE)
KXN_OWN_FIELDS(KXNVMNetworkDevice, KXN_NET)
KXN_OWN_FIELDS(KXNVMSoundDevice, KXN_V12)
KXN_OWN_FIELDS(KXNVMUSBDevice, KXN_V1)

}  // namespace KXN
