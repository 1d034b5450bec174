#include "kxb/KXNEnvConfig.h"

#include "KXBConfigCodec.h"

namespace KXN {

using namespace KXB::ConfigCodec;

// Each setting is the element named as its getter without "get".
#define KXN_SETTING(Name, Type, Arg)                                                     \
  int KXNEnvConfig::get##Name(Type& value) const { return getPlain(*this, #Name, value); } \
  int KXNEnvConfig::set##Name(Arg value) { return setPlain(*this, #Name, value); }

KXN_SETTING(MemorySize, int, int)
KXN_SETTING(VideoMemorySize, int, int)
KXN_SETTING(CPUCount, int, int)
KXN_SETTING(CPUAccelLevel, int, int)
KXN_SETTING(OfflineManagementEnabled, bool, bool)
KXN_SETTING(CPUMode, int, int)
KXN_SETTING(CPUUnits, int, int)
KXN_SETTING(CPULimit, int, int)
KXN_SETTING(IoLimit, int, int)
KXN_SETTING(IopsLimit, unsigned int, unsigned int)
KXN_SETTING(AutoStart, int, int)
KXN_SETTING(AutoStartDelay, int, int)
KXN_SETTING(StartLoginMode, int, int)
KXN_SETTING(StartUserLogin, std::string, const std::string&)
KXN_SETTING(AutoStop, int, int)
KXN_SETTING(WindowMode, int, int)
KXN_SETTING(LastModifiedDate, std::string, const std::string&)
KXN_SETTING(LastModifierName, std::string, const std::string&)
KXN_SETTING(OriginSample, std::string, const std::string&)
KXN_SETTING(GuestSharingEnabled, bool, bool)
KXN_SETTING(GuestSharingAutoMount, bool, bool)
KXN_SETTING(HostSharingEnabled, bool, bool)
KXN_SETTING(HostSharingLocal, bool, bool)
KXN_SETTING(HostSharingGlobal, bool, bool)
KXN_SETTING(DiskCacheWriteBack, bool, bool)
KXN_SETTING(CloseAppOnShutdown, bool, bool)
KXN_SETTING(SystemFlags, std::string, const std::string&)
KXN_SETTING(ForegroundPriority, int, int)
KXN_SETTING(BackgroundPriority, int, int)
KXN_SETTING(IoPriority, int, int)
KXN_SETTING(HomePath, std::string, const std::string&)
KXN_SETTING(Icon, std::string, const std::string&)
KXN_SETTING(ShowTaskBar, bool, bool)
KXN_SETTING(RelocateTaskBar, bool, bool)
KXN_SETTING(ExcludeDock, bool, bool)
KXN_SETTING(MultiDisplay, bool, bool)
KXN_SETTING(AdditionalScreenResolutionsEnabled, bool, bool)
KXN_SETTING(OSScreenResolutionInFullScreenModeEnabled, bool, bool)
KXN_SETTING(AppInDockMode, int, int)
KXN_SETTING(DockIconType, int, int)
KXN_SETTING(VNCMode, int, int)
KXN_SETTING(VNCPort, int, int)
KXN_SETTING(VNCStarted, bool, bool)
KXN_SETTING(VNCNetworkInterface, std::string, const std::string&)
KXN_SETTING(VNCPassword, std::string, const std::string&)
KXN_SETTING(ToolsStatus, int, int)
KXN_SETTING(AccessForOthers, int, int)
KXN_SETTING(Template, bool, bool)

#undef KXN_SETTING

int KXNEnvConfig::getDevices(KXB::KXBOptionalProperty<KXNVMDeviceList>& devices) const {
  return getOptional(*this, "Devices", devices);
}
int KXNEnvConfig::setDevices(const KXB::KXBOptionalProperty<KXNVMDeviceList>& devices) {
  return setOptional(*this, "Devices", devices);
}

}  // namespace KXN
