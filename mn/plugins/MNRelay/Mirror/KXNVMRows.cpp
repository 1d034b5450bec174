#include "KXNVMRows.h"

#include "KXBCfgGetter.h"
#include "KXBNetworkRows.h"
#include "kxb/KXNShareConnection.h"
#include "kxb/AssignVStr.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/mirror/MirrorColumns.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VMFloppyDiskDevice.h"
#include "schema/mirror/HM_VMHardDiskDevice.h"
#include "schema/mirror/HM_VMNetDevice.h"
#include "schema/mirror/HM_VMOpticalDiskDevice.h"
#include "schema/mirror/HM_VMPCIDevice.h"
#include "schema/mirror/HM_VMParallelPortDevice.h"
#include "schema/mirror/HM_VMSCSIDevice.h"
#include "schema/mirror/HM_VMSerialPortDevice.h"
#include "schema/mirror/HM_VMSoundDevice.h"
#include "schema/mirror/HM_VMUSBDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/NetDevice.h"

namespace KXN {
namespace {

using KXB::assignBool;
using KXB::assignInt;
using KXB::assignVStr;
using KXB::KXBRdbmsTran;

void fillDeviceRow(HM_VMDevice& row, const Guid& vm, const KXNVMDevice& d) {
  row.vm = vm;
  assignBool(row.flagB, d.secondFlag);
  row.systemName = d.imagePath.get();  // the value, also when not given
  row.deviceType = d.deviceType;
  row.text = d.text;
  assignBool(row.flagA, d.firstFlag);
  assignBool(row.flagC, d.thirdFlag);
  if (dynamic_cast<const KXNVMOpticalDiskDevice*>(&d) != nullptr && d.imagePath.isSpecified() &&
      KXNShareConnection::isUNCPath(d.imagePath.get()))
    row.location = KXNShareConnection::convertToSamba(
        KXNShareParams(d.imagePath.get(), d.shareUser.get(), d.sharePassword.get()));
  else
    assignVStr(row.location, d.imageLocation);
  row.flagD = d.plainFlag ? 1 : 0;
  assignBool(row.flagE, d.fourthFlag);
  if (d.number.isSpecified()) row.number = d.number.get();
}

void insertNetworkAdapter(const KXBRdbmsTran& tran, const Guid& vm, int deviceId, const KXNVMNetworkDevice& d) {
  NetDevice net;
  net.owner = vm;
  if (d.name.isSpecified() && !d.name.get().empty())
    net.name = d.name.get();
  else if (d.imagePath.isSpecified() && !d.imagePath.get().empty())
    net.name = d.imagePath.get();
  else
    net.name = "Unknown";
  net.flag1 = d.flag1.isSpecified() && d.flag1.get() ? 1 : 0;
  net.flag2 = d.flag2.isSpecified() && d.flag2.get() ? 1 : 0;
  const bool bothOn = d.firstFlag.isSpecified() && d.firstFlag.get() && d.secondFlag.isSpecified() && d.secondFlag.get();
  net.number = bothOn ? 2 : 1;
  assignVStr(net.text2, d.text3);
  tran->Insert(net);
  const int netId = static_cast<int>(tran->GetInsertId());
  if (d.addresses.isSpecified())
    for (const KXB::KXBIPAddress& a : d.addresses.get()) KXB::insertIPAddress(tran, netId, a);
  HM_VMNetDevice row;
  row.device = deviceId;
  assignVStr(row.name, d.name);
  assignVStr(row.text4, d.text4);
  assignInt(row.number, d.adapterNumber);
  assignVStr(row.text2, d.text2);
  tran->Insert(row);
}

// Inserts the class row of the first class the device is of; false when none.
bool insertClassRow(const KXBRdbmsTran& tran, const Guid& vm, int id, const KXNVMDevice& device) {
  if (auto* d = dynamic_cast<const KXNVMFloppyDiskDevice*>(&device)) {
    HM_VMFloppyDiskDevice row;
    row.device = id;
    assignBool(row.value1, d->value1);
    tran->Insert(row);
  } else if (auto* d = dynamic_cast<const KXNVMOpticalDiskDevice*>(&device)) {
    HM_VMOpticalDiskDevice row;
    row.device = id;
    assignInt(row.value1, d->value1);
    assignInt(row.value2, d->value2);
    assignBool(row.value3, d->value3);
    tran->Insert(row);
  } else if (auto* d = dynamic_cast<const KXNVMHardDiskDevice*>(&device)) {
    HM_VMHardDiskDevice row;
    row.device = id;
    assignInt(row.value1, d->value1);
    assignInt(row.value2, d->value2);
    assignBool(row.value3, d->value3);
    assignInt(row.value4, d->value4);
    assignBool(row.value5, d->value5);
    assignInt(row.value6, d->value6);
    assignInt(row.value7, d->value7);
    assignBool(row.value8, d->value8);
    assignBool(row.value9, d->value9);
    tran->Insert(row);
  } else if (dynamic_cast<const KXNVMSCSIDevice*>(&device) != nullptr) {
    HM_VMSCSIDevice row;
    row.device = id;
    tran->Insert(row);
  } else if (dynamic_cast<const KXNVMPCIDevice*>(&device) != nullptr) {
    HM_VMPCIDevice row;
    row.device = id;
    tran->Insert(row);
  } else if (auto* d = dynamic_cast<const KXNVMSerialPortDevice*>(&device)) {
    HM_VMSerialPortDevice row;
    row.device = id;
    assignInt(row.value1, d->value1);
    tran->Insert(row);
  } else if (dynamic_cast<const KXNVMParallelPortDevice*>(&device) != nullptr) {
    HM_VMParallelPortDevice row;
    row.device = id;
    tran->Insert(row);
  } else if (auto* d = dynamic_cast<const KXNVMNetworkDevice*>(&device)) {
    insertNetworkAdapter(tran, vm, id, *d);
  } else if (auto* d = dynamic_cast<const KXNVMSoundDevice*>(&device)) {
    HM_VMSoundDevice row;
    row.device = id;
    assignVStr(row.value1, d->value1);
    assignVStr(row.value2, d->value2);
    tran->Insert(row);
  } else if (auto* d = dynamic_cast<const KXNVMUSBDevice*>(&device)) {
    HM_VMUSBDevice row;
    row.device = id;
    assignInt(row.value1, d->value1);
    tran->Insert(row);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void fillVirtualMachineRow(HM_VirtualMachine& row, const Guid& id, const KXNEnvConfig& config) {
  row.id = id;
  cfgGetterSafe(row.memorySize, config, &KXNEnvConfig::getMemorySize);
  cfgGetterSafe(row.videoMemorySize, config, &KXNEnvConfig::getVideoMemorySize);
  cfgGetterSafe(row.cpuCount, config, &KXNEnvConfig::getCPUCount);
  cfgGetterSafe(row.cpuAccelLevel, config, &KXNEnvConfig::getCPUAccelLevel);
  cfgGetterSafe(row.offlineManagementEnabled, config, &KXNEnvConfig::getOfflineManagementEnabled);
  cfgGetterSafe(row.cpuMode, config, &KXNEnvConfig::getCPUMode);
  cfgGetterSafe(row.cpuUnits, config, &KXNEnvConfig::getCPUUnits);
  cfgGetterSafe(row.cpuLimit, config, &KXNEnvConfig::getCPULimit);
  cfgGetterSafe(row.ioLimit, config, &KXNEnvConfig::getIoLimit);
  cfgGetterSafe(row.iopsLimit, config, &KXNEnvConfig::getIopsLimit);
  cfgGetterSafe(row.autoStart, config, &KXNEnvConfig::getAutoStart);
  cfgGetterSafe(row.autoStartDelay, config, &KXNEnvConfig::getAutoStartDelay);
  cfgGetterSafe(row.startLoginMode, config, &KXNEnvConfig::getStartLoginMode);
  cfgGetterSafe(row.startUserLogin, config, &KXNEnvConfig::getStartUserLogin);
  cfgGetterSafe(row.autoStop, config, &KXNEnvConfig::getAutoStop);
  cfgGetterSafe(row.windowMode, config, &KXNEnvConfig::getWindowMode);
  cfgGetterSafe(row.lastModifiedDate, config, &KXNEnvConfig::getLastModifiedDate);
  cfgGetterSafe(row.lastModifierName, config, &KXNEnvConfig::getLastModifierName);
  cfgGetterSafe(row.originSample, config, &KXNEnvConfig::getOriginSample);
  cfgGetterSafe(row.guestSharingEnabled, config, &KXNEnvConfig::getGuestSharingEnabled);
  cfgGetterSafe(row.guestSharingAutoMount, config, &KXNEnvConfig::getGuestSharingAutoMount);
  cfgGetterSafe(row.hostSharingEnabled, config, &KXNEnvConfig::getHostSharingEnabled);
  cfgGetterSafe(row.hostSharingLocal, config, &KXNEnvConfig::getHostSharingLocal);
  cfgGetterSafe(row.hostSharingGlobal, config, &KXNEnvConfig::getHostSharingGlobal);
  cfgGetterSafe(row.diskCacheWriteBack, config, &KXNEnvConfig::getDiskCacheWriteBack);
  cfgGetterSafe(row.closeAppOnShutdown, config, &KXNEnvConfig::getCloseAppOnShutdown);
  cfgGetterSafe(row.systemFlags, config, &KXNEnvConfig::getSystemFlags);
  cfgGetterSafe(row.foregroundPriority, config, &KXNEnvConfig::getForegroundPriority);
  cfgGetterSafe(row.backgroundPriority, config, &KXNEnvConfig::getBackgroundPriority);
  cfgGetterSafe(row.ioPriority, config, &KXNEnvConfig::getIoPriority);
  cfgGetterSafe(row.homePath, config, &KXNEnvConfig::getHomePath);
  cfgGetterSafe(row.icon, config, &KXNEnvConfig::getIcon);
  cfgGetterSafe(row.showTaskBar, config, &KXNEnvConfig::getShowTaskBar);
  cfgGetterSafe(row.relocateTaskBar, config, &KXNEnvConfig::getRelocateTaskBar);
  cfgGetterSafe(row.excludeDock, config, &KXNEnvConfig::getExcludeDock);
  cfgGetterSafe(row.multiDisplay, config, &KXNEnvConfig::getMultiDisplay);
  cfgGetterSafe(row.additionalScreenResolutionsEnabled, config, &KXNEnvConfig::getAdditionalScreenResolutionsEnabled);
  cfgGetterSafe(row.osScreenResolutionInFullScreenModeEnabled, config, &KXNEnvConfig::getOSScreenResolutionInFullScreenModeEnabled);
  cfgGetterSafe(row.appInDockMode, config, &KXNEnvConfig::getAppInDockMode);
  cfgGetterSafe(row.dockIconType, config, &KXNEnvConfig::getDockIconType);
  cfgGetterSafe(row.vncMode, config, &KXNEnvConfig::getVNCMode);
  cfgGetterSafe(row.vncPort, config, &KXNEnvConfig::getVNCPort);
  cfgGetterSafe(row.vncStarted, config, &KXNEnvConfig::getVNCStarted);
  cfgGetterSafe(row.vncNetworkInterface, config, &KXNEnvConfig::getVNCNetworkInterface);
  cfgGetterSafe(row.vncPassword, config, &KXNEnvConfig::getVNCPassword);
  cfgGetterSafe(row.toolsStatus, config, &KXNEnvConfig::getToolsStatus);
  cfgGetterSafe(row.accessForOthers, config, &KXNEnvConfig::getAccessForOthers);
  cfgGetterSafe(row.isTemplate, config, &KXNEnvConfig::getTemplate);
}

void insertDevice(const KXBRdbmsTran& tran, const Guid& vm, const KXNVMDevice& device) {
  HM_VMDevice row;
  fillDeviceRow(row, vm, device);
  tran->Insert(row);
  insertClassRow(tran, vm, static_cast<int>(tran->GetInsertId()), device);
}

}  // namespace KXN
