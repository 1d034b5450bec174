// KXN::KXNEnvConfig: a virtual machine's configuration (or a virtual machine sample's):
// the virtual environment's configuration with the machine's settings and devices. Made
// from the environment's virtual configuration (KXB::KXBEnv::getVirtualConfig), sharing
// its message, or empty to be filled by the setters.
// Every setting has a plain getter (-1 when the setting is absent: the mirror then stores
// NULL) and a setter; the machine is a sample when getTemplate delivers true.
// Getters, setters, ownership and threads: as KXB::KXBEnvConfig.
// Secrets: the VNC password is a secret: never log it.
#pragma once

#include <string>

#include "kxb/KXBVEnvConfig.h"
#include "kxb/KXNVMDevice.h"

namespace KXN {

class KXNEnvConfig : public KXB::KXBVEnvConfig {
 public:
  KXNEnvConfig() noexcept = default;
  explicit KXNEnvConfig(const KXB::KXBVEnvConfig& config) noexcept : KXB::KXBVEnvConfig(config) {}
  // The first setting the message holds that doesn't read in its type (a number too large
  // for it, a device that doesn't parse), the base's first; empty when every one reads.
  std::string unreadableSetting() const;

  int getMemorySize(int& value) const;
  int setMemorySize(int value);
  int getVideoMemorySize(int& value) const;
  int setVideoMemorySize(int value);
  int getCPUCount(int& value) const;
  int setCPUCount(int value);
  int getCPUAccelLevel(int& value) const;
  int setCPUAccelLevel(int value);
  int getOfflineManagementEnabled(bool& value) const;
  int setOfflineManagementEnabled(bool value);
  int getCPUMode(int& value) const;
  int setCPUMode(int value);
  int getCPUUnits(int& value) const;
  int setCPUUnits(int value);
  int getCPULimit(int& value) const;
  int setCPULimit(int value);
  int getIoLimit(int& value) const;
  int setIoLimit(int value);
  int getIopsLimit(unsigned int& value) const;
  int setIopsLimit(unsigned int value);
  int getAutoStart(int& value) const;
  int setAutoStart(int value);
  int getAutoStartDelay(int& value) const;
  int setAutoStartDelay(int value);
  int getStartLoginMode(int& value) const;
  int setStartLoginMode(int value);
  int getStartUserLogin(std::string& value) const;
  int setStartUserLogin(const std::string& value);
  int getAutoStop(int& value) const;
  int setAutoStop(int value);
  int getWindowMode(int& value) const;
  int setWindowMode(int value);
  int getLastModifiedDate(std::string& value) const;
  int setLastModifiedDate(const std::string& value);
  int getLastModifierName(std::string& value) const;
  int setLastModifierName(const std::string& value);
  int getOriginSample(std::string& value) const;
  int setOriginSample(const std::string& value);
  int getGuestSharingEnabled(bool& value) const;
  int setGuestSharingEnabled(bool value);
  int getGuestSharingAutoMount(bool& value) const;
  int setGuestSharingAutoMount(bool value);
  int getHostSharingEnabled(bool& value) const;
  int setHostSharingEnabled(bool value);
  int getHostSharingLocal(bool& value) const;
  int setHostSharingLocal(bool value);
  int getHostSharingGlobal(bool& value) const;
  int setHostSharingGlobal(bool value);
  int getDiskCacheWriteBack(bool& value) const;
  int setDiskCacheWriteBack(bool value);
  int getCloseAppOnShutdown(bool& value) const;
  int setCloseAppOnShutdown(bool value);
  int getSystemFlags(std::string& value) const;
  int setSystemFlags(const std::string& value);
  int getForegroundPriority(int& value) const;
  int setForegroundPriority(int value);
  int getBackgroundPriority(int& value) const;
  int setBackgroundPriority(int value);
  int getIoPriority(int& value) const;
  int setIoPriority(int value);
  int getHomePath(std::string& value) const;
  int setHomePath(const std::string& value);
  int getIcon(std::string& value) const;
  int setIcon(const std::string& value);
  int getShowTaskBar(bool& value) const;
  int setShowTaskBar(bool value);
  int getRelocateTaskBar(bool& value) const;
  int setRelocateTaskBar(bool value);
  int getExcludeDock(bool& value) const;
  int setExcludeDock(bool value);
  int getMultiDisplay(bool& value) const;
  int setMultiDisplay(bool value);
  int getAdditionalScreenResolutionsEnabled(bool& value) const;
  int setAdditionalScreenResolutionsEnabled(bool value);
  int getOSScreenResolutionInFullScreenModeEnabled(bool& value) const;
  int setOSScreenResolutionInFullScreenModeEnabled(bool value);
  int getAppInDockMode(int& value) const;
  int setAppInDockMode(int value);
  int getDockIconType(int& value) const;
  int setDockIconType(int value);
  int getVNCMode(int& value) const;
  int setVNCMode(int value);
  int getVNCPort(int& value) const;
  int setVNCPort(int value);
  int getVNCStarted(bool& value) const;
  int setVNCStarted(bool value);
  int getVNCNetworkInterface(std::string& value) const;
  int setVNCNetworkInterface(const std::string& value);
  int getVNCPassword(std::string& value) const;  // secret: never log it
  int setVNCPassword(const std::string& value);
  int getToolsStatus(int& value) const;
  int setToolsStatus(int value);
  int getAccessForOthers(int& value) const;
  int setAccessForOthers(int value);
  int getTemplate(bool& value) const;
  int setTemplate(bool value);

  // The devices in order; each element <Device> of the list element names its class.
  int getDevices(KXB::KXBOptionalProperty<KXNVMDeviceList>& devices) const;
  int setDevices(const KXB::KXBOptionalProperty<KXNVMDeviceList>& devices);
};

}  // namespace KXN
