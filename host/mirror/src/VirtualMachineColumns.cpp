/*
 * Lists which getter and setter of the configuration serve each column of the virtual machine's
 * settings row. An updater calls write() on the list to fill a row, and a loader calls
 * readProjection() to choose the columns and then read() to pass them to the setters. Both walk
 * the same entries from top to bottom. The table holds only column places and function pointers,
 * no row or configuration, so one instance serves all machines.
 */
#include "kxb/mirror/VirtualMachineColumns.h"

namespace KXB {

// Each setting entry ties a row member to a getter and a setter at compile time. For memorySize,
// write() passes the column and getMemorySize to cfgGetterSafe, and read() passes the column and
// setMemorySize to cfgSetter. The compiler does not check that the three belong together, so a
// getter or setter of a neighbouring entry with a fitting type would go unnoticed. The names
// mostly agree; isTemplate is served by getTemplate and setTemplate. A new column must be added
// here to be written or read, and its place in the list decides when its setter runs.
const MirrorTable<HM_VirtualMachine, KXN::KXNEnvConfig>& virtualMachineColumns() {
  using T = MirrorTable<HM_VirtualMachine, KXN::KXNEnvConfig>;
  using C = KXN::KXNEnvConfig;
  // In the order a sample's configuration takes them back.
  static const T table{
      T::setting<&HM_VirtualMachine::memorySize, &C::getMemorySize, &C::setMemorySize>(),
      T::setting<&HM_VirtualMachine::videoMemorySize, &C::getVideoMemorySize, &C::setVideoMemorySize>(),
      T::setting<&HM_VirtualMachine::cpuCount, &C::getCPUCount, &C::setCPUCount>(),
      T::setting<&HM_VirtualMachine::offlineManagementEnabled, &C::getOfflineManagementEnabled, &C::setOfflineManagementEnabled>(),
      T::setting<&HM_VirtualMachine::cpuAccelLevel, &C::getCPUAccelLevel, &C::setCPUAccelLevel>(),
      T::setting<&HM_VirtualMachine::cpuMode, &C::getCPUMode, &C::setCPUMode>(),
      T::setting<&HM_VirtualMachine::cpuUnits, &C::getCPUUnits, &C::setCPUUnits>(),
      T::setting<&HM_VirtualMachine::cpuLimit, &C::getCPULimit, &C::setCPULimit>(),
      T::setting<&HM_VirtualMachine::autoStart, &C::getAutoStart, &C::setAutoStart>(),
      T::setting<&HM_VirtualMachine::autoStartDelay, &C::getAutoStartDelay, &C::setAutoStartDelay>(),
      T::setting<&HM_VirtualMachine::startLoginMode, &C::getStartLoginMode, &C::setStartLoginMode>(),
      T::setting<&HM_VirtualMachine::startUserLogin, &C::getStartUserLogin, &C::setStartUserLogin>(),
      T::setting<&HM_VirtualMachine::autoStop, &C::getAutoStop, &C::setAutoStop>(),
      T::setting<&HM_VirtualMachine::windowMode, &C::getWindowMode, &C::setWindowMode>(),
      T::setting<&HM_VirtualMachine::lastModifiedDate, &C::getLastModifiedDate, &C::setLastModifiedDate>(),
      T::setting<&HM_VirtualMachine::lastModifierName, &C::getLastModifierName, &C::setLastModifierName>(),
      T::setting<&HM_VirtualMachine::guestSharingEnabled, &C::getGuestSharingEnabled, &C::setGuestSharingEnabled>(),
      T::setting<&HM_VirtualMachine::guestSharingAutoMount, &C::getGuestSharingAutoMount, &C::setGuestSharingAutoMount>(),
      T::setting<&HM_VirtualMachine::hostSharingEnabled, &C::getHostSharingEnabled, &C::setHostSharingEnabled>(),
      T::setting<&HM_VirtualMachine::hostSharingLocal, &C::getHostSharingLocal, &C::setHostSharingLocal>(),
      T::setting<&HM_VirtualMachine::hostSharingGlobal, &C::getHostSharingGlobal, &C::setHostSharingGlobal>(),
      T::setting<&HM_VirtualMachine::diskCacheWriteBack, &C::getDiskCacheWriteBack, &C::setDiskCacheWriteBack>(),
      T::setting<&HM_VirtualMachine::closeAppOnShutdown, &C::getCloseAppOnShutdown, &C::setCloseAppOnShutdown>(),
      T::setting<&HM_VirtualMachine::systemFlags, &C::getSystemFlags, &C::setSystemFlags>(),
      T::setting<&HM_VirtualMachine::foregroundPriority, &C::getForegroundPriority, &C::setForegroundPriority>(),
      T::setting<&HM_VirtualMachine::backgroundPriority, &C::getBackgroundPriority, &C::setBackgroundPriority>(),
      T::setting<&HM_VirtualMachine::ioPriority, &C::getIoPriority, &C::setIoPriority>(),
      T::setting<&HM_VirtualMachine::ioLimit, &C::getIoLimit, &C::setIoLimit>(),
      T::setting<&HM_VirtualMachine::iopsLimit, &C::getIopsLimit, &C::setIopsLimit>(),
      T::setting<&HM_VirtualMachine::icon, &C::getIcon, &C::setIcon>(),
      T::setting<&HM_VirtualMachine::showTaskBar, &C::getShowTaskBar, &C::setShowTaskBar>(),
      T::setting<&HM_VirtualMachine::relocateTaskBar, &C::getRelocateTaskBar, &C::setRelocateTaskBar>(),
      T::setting<&HM_VirtualMachine::excludeDock, &C::getExcludeDock, &C::setExcludeDock>(),
      T::setting<&HM_VirtualMachine::multiDisplay, &C::getMultiDisplay, &C::setMultiDisplay>(),
      T::setting<&HM_VirtualMachine::additionalScreenResolutionsEnabled, &C::getAdditionalScreenResolutionsEnabled, &C::setAdditionalScreenResolutionsEnabled>(),
      T::setting<&HM_VirtualMachine::osScreenResolutionInFullScreenModeEnabled, &C::getOSScreenResolutionInFullScreenModeEnabled, &C::setOSScreenResolutionInFullScreenModeEnabled>(),
      T::setting<&HM_VirtualMachine::appInDockMode, &C::getAppInDockMode, &C::setAppInDockMode>(),
      T::setting<&HM_VirtualMachine::dockIconType, &C::getDockIconType, &C::setDockIconType>(),
      T::setting<&HM_VirtualMachine::vncMode, &C::getVNCMode, &C::setVNCMode>(),
      T::setting<&HM_VirtualMachine::vncPort, &C::getVNCPort, &C::setVNCPort>(),
      T::setting<&HM_VirtualMachine::vncNetworkInterface, &C::getVNCNetworkInterface, &C::setVNCNetworkInterface>(),
      T::setting<&HM_VirtualMachine::vncPassword, &C::getVNCPassword, &C::setVNCPassword>(),
      T::setting<&HM_VirtualMachine::originSample, &C::getOriginSample, &C::setOriginSample>(),
      T::setting<&HM_VirtualMachine::toolsStatus, &C::getToolsStatus, &C::setToolsStatus>(),
      T::setting<&HM_VirtualMachine::accessForOthers, &C::getAccessForOthers, &C::setAccessForOthers>(),
      T::setting<&HM_VirtualMachine::isTemplate, &C::getTemplate, &C::setTemplate>(),
      // Values of a running machine.
      T::writtenSetting<&HM_VirtualMachine::homePath, &C::getHomePath>(),
      T::writtenSetting<&HM_VirtualMachine::vncStarted, &C::getVNCStarted>(),
  };
  // The table is built on the first call, which C++ makes safe when several threads arrive at
  // once, and the reference stays valid until static objects are destroyed at exit. Of the 48
  // entries, 46 have a read rule, so a projection with one key column has 47 attributes, the key
  // first. Callers must hold the result by reference, since the table cannot be copied.
  return table;
}

}  // namespace KXB
