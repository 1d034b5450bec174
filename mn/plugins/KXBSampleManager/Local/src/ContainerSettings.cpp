#include "ContainerSettings.h"

#include "ColumnSetters.h"
#include "RowReads.h"
#include "kxb/IPConvert.h"
#include "kxb/IPv6Format.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Capabilities.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_ContainerFeature.h"
#include "schema/mirror/KX_NetDevice.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/Qos.h"
#include "schema/mirror/QosName.h"
#include "schema/mirror/ServerIPAddress.h"

namespace KXB::SampleLoaders {
namespace {

constexpr int kIPv6List = 0;
constexpr int kIPv4List = 1;

// The nested loaders below run in their caller's transaction.

int loadQosName(const KXBRdbmsTran& tran, KXBQoS& qos, int id) {
  QosName row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.name)}).Where(row.Attr(row.id) == id);
  if (!cursor.Fetch()) return -1;
  qos.name = row.name.Get();
  return 0;
}

int loadContainerNetDevice(const KXBRdbmsTran& tran, KX_NetDevice& row, int id) {
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.text1), row.Attr(row.flag)}).Where(row.Attr(row.netDevice) == id);
  return cursor.Fetch() ? 0 : -1;
}

// The text of a stored address. The columns hold the address's number; the list it came
// from decides its text, so an IPv4 address reads back dotted as it was given.
std::string addressText(const ServerIPAddress& row, int kind) {
  const auto low = static_cast<std::uint64_t>(row.low.Get());
  const auto high = static_cast<std::uint64_t>(row.high.Get());
  if (kind == kIPv4List && high == 0 && low <= 0xffffffffULL) return ipToStr(static_cast<std::uint32_t>(low));
  return IPv6Format::Numeric(low, high).ip().toString();
}

int loadServerAddresses(const KXBRdbmsTran& tran, std::vector<std::string>& addresses, int netDevice, int kind) {
  try {
    ServerIPAddress row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.low), row.Attr(row.high)})
        .Where(row.Attr(row.kind) == kind && row.Attr(row.netDevice) == netDevice);
    while (cursor.Fetch())
      if (row.low.IsNotNull()) addresses.push_back(addressText(row, kind));  // NULL: not an address
    return 0;
  } catch (const AException& e) {
    onRdbmsError(e);
    return -1;
  }
}

int loadTemplateName(const KXBRdbmsTran& tran, int id, std::string& name) {
  KX_Template row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.name)}).Where(row.Attr(row.id) == id);
  if (!cursor.Fetch()) return -1;
  name = row.name.Get();
  return 0;
}

template <class Row>
int hasTemplateRow(const KXBRdbmsTran& tran, int id) {
  Row row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.templateId)}).Where(row.Attr(row.templateId) == id);
  return cursor.Fetch() ? 0 : -1;
}

int loadOSTemplate(const KXBRdbmsTran& tran, int id) { return hasTemplateRow<KX_OSTemplate>(tran, id); }
int isApplicationTemplate(const KXBRdbmsTran& tran, int id) { return hasTemplateRow<KX_ApplicationTemplate>(tran, id); }

}  // namespace

void fillContainerSettings(const KX_Container& r, KXG::KXGEnvConfig& config) {
  using C = KXG::KXGEnvConfig;
  AttribSetter<C> s(config);
  s.cfgSetter(r.offlineManagement, &C::setOfflineManagement);
  s.cfgSetter(r.onBoot, &C::setOnBoot);
  s.cfgSetter(r.originSample, &C::setOriginSample);
  s.cfgSetter(r.allowReboot, &C::setAllowReboot);
  s.cfgSetter(r.slmMode, &C::setSLMMode);
  s.cfgSetter(r.netfilterMode, &C::setNetfilterMode);
}

int loadQoSes(std::set<KXBQoS>& qoses, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    Qos row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.nameId), row.Attr(row.value), row.Attr(row.limitValue)})
        .Where(row.Attr(row.owner) == guidToRDBMSGuid(id));
    std::set<KXBQoS> read;
    while (cursor.Fetch()) {
      KXBQoS qos;
      if (loadQosName(tran, qos, row.nameId.Get()) != 0) continue;
      qos.plain = row.value.Get();
      if (row.limitValue.IsNotNull()) qos.value = row.limitValue.Get();
      read.insert(qos);
    }
    qoses = std::move(read);
    return 0;
  });
}

int loadCapabilities(std::set<KXG::KXGEnvCapability>& capabilities, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    Capabilities row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.name), row.Attr(row.isOn)}).Where(row.Attr(row.owner) == guidToRDBMSGuid(id));
    std::set<KXG::KXGEnvCapability> read;
    while (cursor.Fetch()) read.insert(KXG::KXGEnvCapability(row.name.Get(), row.isOn.Get() != 0));
    capabilities = std::move(read);
    return 0;
  });
}

int loadNetVEths(std::vector<KXG::KXGNetVEth>& interfaces, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    NetDevice row;
    ASCursor cursor(*tran);
    cursor.Filter().Project(columns(row, {{0, 0}, {2, 6}})).Where(row.Attr(row.owner) == guidToRDBMSGuid(id));
    std::vector<KXG::KXGNetVEth> read;
    while (cursor.Fetch()) {
      KXG::KXGNetVEth veth;
      veth.name = row.name.Get();
      veth.firstFlag = row.flag1.Get() != 0;
      veth.secondFlag = row.flag2.Get() != 0;
      veth.number = row.number.Get();
      if (row.text2.IsNotNull()) veth.secondText = row.text2.Get();
      KX_NetDevice own;
      if (loadContainerNetDevice(tran, own, row.id.Get()) == 0) {
        veth.lastFlag = own.flag.Get() != 0;
        if (own.text1.IsNotNull()) veth.firstText = own.text1.Get();
      }
      std::vector<std::string> addresses;
      if (loadServerAddresses(tran, addresses, row.id.Get(), kIPv6List) == 0) veth.ipv6Addresses = addresses;
      addresses.clear();
      if (loadServerAddresses(tran, addresses, row.id.Get(), kIPv4List) == 0) veth.ipv4Addresses = addresses;
      read.push_back(std::move(veth));
    }
    interfaces = std::move(read);
    return 0;
  });
}

int loadNetworkSettings(KXBOptionalProperty<std::set<std::string>>& searchDomains,
                        KXBOptionalProperty<std::vector<std::string>>& nameServers,
                        KXBOptionalProperty<std::vector<std::string>>& winsServers, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    NetworkSettings row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.kind), row.Attr(row.value)}).Where(row.Attr(row.owner) == guidToRDBMSGuid(id));
    std::set<std::string> domains;
    std::vector<std::string> servers, wins;
    while (cursor.Fetch()) {
      if (row.kind.IsNull()) continue;
      switch (row.kind.Get()) {
        case 0: servers.push_back(row.value.Get()); break;
        case 1: domains.insert(row.value.Get()); break;
        case 3: wins.push_back(row.value.Get()); break;
        default: break;
      }
    }
    if (!domains.empty()) searchDomains = std::move(domains);
    if (!servers.empty()) nameServers = std::move(servers);
    if (!wins.empty()) winsServers = std::move(wins);
    return 0;
  });
}

int loadContainerFeatures(KXBOptionalProperty<std::map<std::string, std::string>>& features, const KXBGUID& id,
                          int type) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    KX_ContainerFeature row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.name), row.Attr(row.value)})
        .Where(row.Attr(row.kind) == type && row.Attr(row.container) == guidToRDBMSGuid(id));
    std::map<std::string, std::string> read;
    while (cursor.Fetch()) read.emplace(row.name.Get(), row.value.Get());  // a NULL value reads as empty
    features = std::move(read);
    return 0;
  });
}

int loadTemplates(KXG::KXGTemplate& osTemplate, std::vector<KXG::KXGTemplate>& templates, const KXBGUID& id) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    KX_TemplateContainerUsage usage;
    ASCursor cursor(*tran);
    cursor.Filter().Project({usage.Attr(usage.versionId)}).Where(usage.Attr(usage.container) == guidToRDBMSGuid(id));
    KXG::KXGTemplate os = osTemplate;
    std::vector<KXG::KXGTemplate> applications = templates;
    while (cursor.Fetch()) {
      KX_TemplateVersion version;
      ASCursor versions(*tran);
      versions.Filter()
          .Project({version.Attr(version.templateId), version.Attr(version.version)})
          .Where(version.Attr(version.id) == usage.versionId.Get());
      if (!versions.Fetch()) continue;
      std::string name;
      if (loadTemplateName(tran, version.templateId.Get(), name) != 0) continue;
      if (loadOSTemplate(tran, version.templateId.Get()) == 0)
        os = KXG::KXGTemplate(name, version.version.Get());
      else if (isApplicationTemplate(tran, version.templateId.Get()) == 0)
        applications.emplace_back(name, version.version.Get());
    }
    osTemplate = std::move(os);
    templates = std::move(applications);
    return 0;
  });
}

}  // namespace KXB::SampleLoaders
