/*
 * Generates a getter and a setter for each setting in one table, and runs the same table again to
 * find a setting that can't be read. Table values go through getPlain and setPlain under the
 * setting's name; the device list is apart and uses the optional pair. unreadableSetting asks the
 * base class first, then goes through the table in its order, then tries the devices, and returns
 * the first name that fails.
 */
#include "kxb/KXNEnvConfig.h"

#include "KXBConfigCodec.h"

namespace KXN {

using namespace KXB::ConfigCodec;

// Every setting: its name (the element is named as its getter without "get"), the type
// its getter reads and the type its setter takes.
#define KXN_SETTINGS(X) \
  X(MemorySize, int, int) \
  X(VideoMemorySize, int, int) \
  X(CPUCount, int, int) \
  X(CPUAccelLevel, int, int) \
  X(OfflineManagementEnabled, bool, bool) \
  X(CPUMode, int, int) \
  X(CPUUnits, int, int) \
  X(CPULimit, int, int) \
  X(IoLimit, int, int) \
  X(IopsLimit, unsigned int, unsigned int) \
  X(AutoStart, int, int) \
  X(AutoStartDelay, int, int) \
  X(StartLoginMode, int, int) \
  X(StartUserLogin, std::string, const std::string&) \
  X(AutoStop, int, int) \
  X(WindowMode, int, int) \
  X(LastModifiedDate, std::string, const std::string&) \
  X(LastModifierName, std::string, const std::string&) \
  X(OriginSample, std::string, const std::string&) \
  X(GuestSharingEnabled, bool, bool) \
  X(GuestSharingAutoMount, bool, bool) \
  X(HostSharingEnabled, bool, bool) \
  X(HostSharingLocal, bool, bool) \
  X(HostSharingGlobal, bool, bool) \
  X(DiskCacheWriteBack, bool, bool) \
  X(CloseAppOnShutdown, bool, bool) \
  X(SystemFlags, std::string, const std::string&) \
  X(ForegroundPriority, int, int) \
  X(BackgroundPriority, int, int) \
  X(IoPriority, int, int) \
  X(HomePath, std::string, const std::string&) \
  X(Icon, std::string, const std::string&) \
  X(ShowTaskBar, bool, bool) \
  X(RelocateTaskBar, bool, bool) \
  X(ExcludeDock, bool, bool) \
  X(MultiDisplay, bool, bool) \
  X(AdditionalScreenResolutionsEnabled, bool, bool) \
  X(OSScreenResolutionInFullScreenModeEnabled, bool, bool) \
  X(AppInDockMode, int, int) \
  X(DockIconType, int, int) \
  X(VNCMode, int, int) \
  X(VNCPort, int, int) \
  X(VNCStarted, bool, bool) \
  X(VNCNetworkInterface, std::string, const std::string&) \
  X(VNCPassword, std::string, const std::string&) \
  X(ToolsStatus, int, int) \
  X(AccessForOthers, int, int) \
  X(Template, bool, bool)

// Type and Arg are separate so that a string is read into a std::string but passed in by const
// reference: the HomePath entry gives getHomePath(std::string&) and setHomePath(const
// std::string&). The table name is also the element name, so renaming an entry changes what is
// read and written.
#define KXN_SETTING(Name, Type, Arg)                                                     \
  int KXNEnvConfig::get##Name(Type& value) const { return getPlain(*this, #Name, value); } \
  int KXNEnvConfig::set##Name(Arg value) { return setPlain(*this, #Name, value); }
KXN_SETTINGS(KXN_SETTING)
#undef KXN_SETTING

int KXNEnvConfig::getDevices(KXB::KXBOptionalProperty<KXNVMDeviceList>& devices) const {
  return getOptional(*this, "Devices", devices);
}
int KXNEnvConfig::setDevices(const KXB::KXBOptionalProperty<KXNVMDeviceList>& devices) {
  return setOptional(*this, "Devices", devices);
}

std::string KXNEnvConfig::unreadableSetting() const {
  if (std::string name = KXBVEnvConfig::unreadableSetting(); !name.empty()) return name;
// A getter is tried only where its element exists, since an absent setting is not an unreadable
// one. Value{} starts numbers at 0 and flags at false.
#define KXN_READS(Name, Type, Arg) \
  if (Type value{}; findElement(#Name) && get##Name(value) != 0) return #Name;
  KXN_SETTINGS(KXN_READS)
#undef KXN_READS
  if (KXB::KXBOptionalProperty<KXNVMDeviceList> devices; hasMessage() && getDevices(devices) != 0) return "Devices";
  return std::string();
}

}  // namespace KXN
