// A container sample from its rows. The parts are read in a fixed order and the first
// that cannot be read ends the load; what was set before stays in the configuration,
// which the sample already holds. Only the templates are optional: without them the
// sample still loads.
#include "ContainerSettings.h"
#include "RowReads.h"
#include "SampleBuilders.h"
#include "SampleLoaders.h"
#include "TemplateRows.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/KX_Container.h"

namespace KXB::SampleLoaders {
namespace {

constexpr int kFeatures = 37;
constexpr int kDeviceNodes = 38;

}  // namespace

int buildContainerSample(const KX_Container& row, KXBEnvSample& sample, const SampleParts& parts) {
  const KXBGUID id = rdbmsGuidToGuid(row.id.Get());
  auto config = std::make_shared<KXG::KXGEnvConfig>();
  fillContainerSettings(row, *config);
  sample.guid = id;
  sample.config = config;

  if (parts.environments.applyTo(*config, id) != 0) return -1;

  std::set<KXBQoS> qoses;
  if (parts.containers->qoses(qoses, id) != 0) return -1;
  if (!qoses.empty()) config->setQoSes(KXBVEnvConfig::QoSSet(std::move(qoses)));

  std::set<KXG::KXGEnvCapability> capabilities;
  if (parts.containers->capabilities(capabilities, id) != 0) return -1;
  if (!capabilities.empty()) config->setCapabilities(KXG::KXGEnvConfig::CapabilitySet(std::move(capabilities)));

  std::vector<KXG::KXGNetVEth> interfaces;
  if (parts.containers->netVEths(interfaces, id) != 0) return -1;
  if (!interfaces.empty()) config->setNetVEths(KXG::KXGEnvConfig::NetVEthList(std::move(interfaces)));

  KXBOptionalProperty<std::set<std::string>> searchDomains;
  KXBEnvConfig::StringList nameServers, winsServers;
  if (parts.containers->networkSettings(searchDomains, nameServers, winsServers, id) != 0) return -1;
  if (searchDomains.isSpecified())
    config->setSearchDomains(
        KXBEnvConfig::StringList(std::vector<std::string>(searchDomains.get().begin(), searchDomains.get().end())));
  if (winsServers.isSpecified()) config->setWinsServers(winsServers);
  if (nameServers.isSpecified()) config->setNameservers(nameServers);

  KXG::KXGEnvConfig::StringMap features, deviceNodes;
  if (parts.containers->features(features, id, kFeatures) != 0) return -1;
  config->setFeatures(features);
  if (parts.containers->features(deviceNodes, id, kDeviceNodes) != 0) return -1;
  config->setDevNodes(deviceNodes);

  KXG::KXGTemplate osTemplate;
  std::vector<KXG::KXGTemplate> templates;
  if (parts.containers->templates(osTemplate, templates, id) == 0) {
    config->setOsTemplate(KXBOptionalProperty<KXG::KXGTemplate>(osTemplate));
    if (!templates.empty()) config->setTemplates(KXG::KXGEnvConfig::TemplateList(std::move(templates)));
  } else {
    KXB_LOG2(kComponent).put(Log2::Warning, "The templates of template %s cannot be read", id.toString().c_str());
  }

  KXBOptionalProperty<std::set<std::string>> services;
  if (parts.services.servicesOf(services, id) != 0) return -1;
  if (services.isSpecified()) config->setOfflineServices(services);
  return 0;
}

int loadContainerConfig(const KX_Container& row, KXBEnvSample* sample) {
  // One transaction for the container's rows: the loaders join it (one snapshot, and no
  // transaction of their own each).
  return readInTransaction([&](const KXBRdbmsTran&) {
    const std::vector<Guid> ids{row.id.Get()};
    const SampleEnvironments environments(ids);
    const SampleOfflineServices services(ids);
    const ContainerParts containers(ids);
    return buildContainerSample(row, *sample, SampleParts{environments, services, nullptr, &containers});
  });
}

}  // namespace KXB::SampleLoaders
