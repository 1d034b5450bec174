// A virtual-machine sample from its rows: the settings row, the device rows with their
// class rows, the environment's type, OS and architecture, and the offline services.
#include "RowReads.h"
#include "SampleBuilders.h"
#include "SampleLoaders.h"
#include "TemplateRows.h"
#include "VmDeviceLists.h"
#include "VmSettings.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/HM_VirtualMachine.h"

namespace KXB::SampleLoaders {

void startVmSample(const HM_VirtualMachine& row, KXBEnvSample& sample) {
  auto config = std::make_shared<KXN::KXNEnvConfig>();
  fillVmSettings(row, *config);
  sample.guid = rdbmsGuidToGuid(row.id.Get());
  sample.config = config;
}

int finishVmSample(KXBEnvSample& sample, const SampleParts& parts) {
  const KXBGUID& id = sample.guid;
  KXN::KXNEnvConfig& config = static_cast<KXN::KXNEnvConfig&>(*sample.config);
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (parts.devices->take(devices, id) == 0)
    config.setDevices(devices);
  else
    KXB_LOG2(kComponent).put(Log2::Warning, "The devices of template %s cannot be read", id.toString().c_str());
  if (parts.environments.applyTo(config, id) != 0) return -1;
  KXBOptionalProperty<std::set<std::string>> services;
  if (parts.services.servicesOf(services, id) != 0) return -1;
  if (services.isSpecified()) config.setOfflineServices(services);
  return 0;
}

int loadVmDeviceList(KXBOptionalProperty<KXN::KXNVMDeviceList>& devices, const KXBGUID& id) {
  return VmDeviceLists({guidToRDBMSGuid(id)}).take(devices, id);
}

int loadVmConfig(const HM_VirtualMachine& row, KXBEnvSample* sample) {
  // One transaction for the machine's rows: the reads below join it, which spares each
  // its own and reads the machine from one snapshot.
  return readInTransaction([&](const KXBRdbmsTran&) {
    startVmSample(row, *sample);
    const std::vector<Guid> ids{row.id.Get()};
    VmDeviceLists devices(ids);
    const SampleEnvironments environments(ids);
    const SampleOfflineServices services(ids);
    return finishVmSample(*sample, SampleParts{environments, services, &devices});
  });
}

}  // namespace KXB::SampleLoaders
