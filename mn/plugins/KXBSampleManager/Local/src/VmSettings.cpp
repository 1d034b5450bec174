#include "VmSettings.h"

#include "ColumnSetters.h"
#include "kxb/KXNEnvConfig.h"
#include "schema/mirror/HM_VirtualMachine.h"

namespace KXB::SampleLoaders {

void fillVmSettings(const HM_VirtualMachine& r, KXN::KXNEnvConfig& config) {
  using C = KXN::KXNEnvConfig;
  AttribSetter<C> s(config);
  // Column order: 1-3, 5, 4, 6-8, 11-18, 20-30, 9, 10, 32-42, 44, 45, 19, 46-48.
  s.cfgSetter(r.memorySize, &C::setMemorySize);
  s.cfgSetter(r.videoMemorySize, &C::setVideoMemorySize);
  s.cfgSetter(r.cpuCount, &C::setCPUCount);
  s.cfgSetter(r.offlineManagementEnabled, &C::setOfflineManagementEnabled);
  s.cfgSetter(r.cpuAccelLevel, &C::setCPUAccelLevel);
  s.cfgSetter(r.cpuMode, &C::setCPUMode);
  s.cfgSetter(r.cpuUnits, &C::setCPUUnits);
  s.cfgSetter(r.cpuLimit, &C::setCPULimit);
  s.cfgSetter(r.autoStart, &C::setAutoStart);
  s.cfgSetter(r.autoStartDelay, &C::setAutoStartDelay);
  s.cfgSetter(r.startLoginMode, &C::setStartLoginMode);
  s.cfgSetter(r.startUserLogin, &C::setStartUserLogin);
  s.cfgSetter(r.autoStop, &C::setAutoStop);
  s.cfgSetter(r.windowMode, &C::setWindowMode);
  s.cfgSetter(r.lastModifiedDate, &C::setLastModifiedDate);
  s.cfgSetter(r.lastModifierName, &C::setLastModifierName);
  s.cfgSetter(r.guestSharingEnabled, &C::setGuestSharingEnabled);
  s.cfgSetter(r.guestSharingAutoMount, &C::setGuestSharingAutoMount);
  s.cfgSetter(r.hostSharingEnabled, &C::setHostSharingEnabled);
  s.cfgSetter(r.hostSharingLocal, &C::setHostSharingLocal);
  s.cfgSetter(r.hostSharingGlobal, &C::setHostSharingGlobal);
  s.cfgSetter(r.diskCacheWriteBack, &C::setDiskCacheWriteBack);
  s.cfgSetter(r.closeAppOnShutdown, &C::setCloseAppOnShutdown);
  s.cfgSetter(r.systemFlags, &C::setSystemFlags);
  s.cfgSetter(r.foregroundPriority, &C::setForegroundPriority);
  s.cfgSetter(r.backgroundPriority, &C::setBackgroundPriority);
  s.cfgSetter(r.ioPriority, &C::setIoPriority);
  s.cfgSetter(r.ioLimit, &C::setIoLimit);
  s.cfgSetter(r.iopsLimit, &C::setIopsLimit);
  s.cfgSetter(r.icon, &C::setIcon);
  s.cfgSetter(r.showTaskBar, &C::setShowTaskBar);
  s.cfgSetter(r.relocateTaskBar, &C::setRelocateTaskBar);
  s.cfgSetter(r.excludeDock, &C::setExcludeDock);
  s.cfgSetter(r.multiDisplay, &C::setMultiDisplay);
  s.cfgSetter(r.additionalScreenResolutionsEnabled, &C::setAdditionalScreenResolutionsEnabled);
  s.cfgSetter(r.osScreenResolutionInFullScreenModeEnabled, &C::setOSScreenResolutionInFullScreenModeEnabled);
  s.cfgSetter(r.appInDockMode, &C::setAppInDockMode);
  s.cfgSetter(r.dockIconType, &C::setDockIconType);
  s.cfgSetter(r.vncMode, &C::setVNCMode);
  s.cfgSetter(r.vncPort, &C::setVNCPort);
  s.cfgSetter(r.vncNetworkInterface, &C::setVNCNetworkInterface);
  s.cfgSetter(r.vncPassword, &C::setVNCPassword);
  s.cfgSetter(r.originSample, &C::setOriginSample);
  s.cfgSetter(r.toolsStatus, &C::setToolsStatus);
  s.cfgSetter(r.accessForOthers, &C::setAccessForOthers);
  s.cfgSetter(r.isTemplate, &C::setTemplate);
}

}  // namespace KXB::SampleLoaders
