/*
 * Reads the sample parts of many containers in bulk and then answers for one container at a time
 * from memory. The constructor runs the six reads one after another; each one collects its rows
 * chunk by chunk, joins related tables in memory by id and files the result under the owning
 * container's GUID. Whether a read went through is kept in the part's flag, apart from its values.
 * The getters look only at these flags and maps and run no statement, so an object shows the rows
 * as they were when it was built.
 */
#include "ContainerSettings.h"

#include "RowReads.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/AddressColumns.h"
#include "kxb/mirror/ContainerColumns.h"
#include "kxb/mirror/MirrorSettings.h"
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

// Which column goes to which setting is decided by containerColumns(), so a new setting is added
// there and not here.
void fillContainerSettings(const KX_Container& r, KXG::KXGEnvConfig& config) { containerColumns().read(r, config); }

// Keeps two cases apart that the getters must not mix up: null means the part failed, while a
// container without rows gets a valid, empty value. The pointer leads into the map or to a static,
// so it may be used as long as this object lives.
template <class T>
const T* ContainerParts::Part<T>::of(const KXBGUID& id) const {
  static const T kNone{};
  // Tested before the lookup, because a read that broke off may have left some containers in the
  // map; those must not pass for complete.
  if (!readable) return nullptr;
  const auto found = values.find(id);
  return found == values.end() ? &kNone : &found->second;
}

// Each read has a readPart and a flag of its own, so a failure in one part leaves the other five
// usable. No read uses another's result, so their order is free.
ContainerParts::ContainerParts(const std::vector<Guid>& ids) {
  qoses_.readable = readPart([&](const KXBRdbmsTran& tran) { readQoSes(tran, ids); });
  capabilities_.readable = readPart([&](const KXBRdbmsTran& tran) { readCapabilities(tran, ids); });
  netVEths_.readable = readPart([&](const KXBRdbmsTran& tran) { readNetVEths(tran, ids); });
  networkSettings_.readable = readPart([&](const KXBRdbmsTran& tran) { readNetworkSettings(tran, ids); });
  features_.readable = readPart([&](const KXBRdbmsTran& tran) { readFeatures(tran, ids); });
  templates_.readable = readPart([&](const KXBRdbmsTran& tran) { readTemplates(tran, ids); });
}

// Joins in memory: first the entries with their name ids, then the names of those ids, then both
// together.
void ContainerParts::readQoSes(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  struct Entry {
    KXBGUID owner;
    int nameId;
    KXBQoS qos;
  };
  // Entries wait here until the names are known, since an element of a std::set can no longer be
  // changed once it is inserted.
  std::vector<Entry> entries;
  std::set<int> nameIds;
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    Qos row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.owner), row.Attr(row.nameId), row.Attr(row.value), row.Attr(row.limitValue)})
        .Where(row.Attr(row.owner).In(chunk));
    while (cursor.Fetch()) {
      Entry e{rdbmsGuidToGuid(row.owner.Get()), row.nameId.Get(), KXBQoS()};
      // The column names and field names cross here: the value column fills plain, and limitValue
      // fills value, which is left untouched when the column is NULL.
      e.qos.plain = row.value.Get();
      if (row.limitValue.IsNotNull()) e.qos.value = row.limitValue.Get();
      nameIds.insert(e.nameId);
      entries.push_back(std::move(e));
    }
  });
  std::unordered_map<int, std::string> names;
  forEachChunk(distinct(nameIds), [&](const std::vector<int>& chunk) {
    QosName row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id), row.Attr(row.name)}).Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch()) names[row.id.Get()] = row.name.Get();
  });
  for (Entry& e : entries) {
    const auto name = names.find(e.nameId);
    if (name == names.end()) continue;  // a value of no known name is left out
    e.qos.name = name->second;
    // An entry that compares equal to one already in the set is dropped, so the first row stays.
    qoses_.values[e.owner].insert(std::move(e.qos));
  }
}

// The result is a set, so row order is lost, and of capabilities that compare equal the first row
// stays.
void ContainerParts::readCapabilities(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    Capabilities row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.owner), row.Attr(row.name), row.Attr(row.isOn)})
        .Where(row.Attr(row.owner).In(chunk));
    while (cursor.Fetch())
      capabilities_.values[rdbmsGuidToGuid(row.owner.Get())].insert(
          KXG::KXGEnvCapability(row.name.Get(), row.isOn.Get() != 0));
  });
}

// Builds the devices in three passes joined by device id: the NetDevice rows, the extra settings
// from KX_NetDevice, and the addresses. Only then are they handed to their owners.
void ContainerParts::readNetVEths(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  std::vector<int> deviceIds;
  std::vector<std::pair<KXBGUID, int>> order;  // owner and device id, as the rows came
  std::unordered_map<int, KXG::KXGNetVEth> devices;
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    NetDevice row;
    ASCursor cursor(*tran);
    // The id and the owner are projected besides the interface columns because the loop below
    // needs them as keys.
    cursor.Filter()
        .Project(interfaceColumns().readProjection(row, {row.Attr(row.id).Column(), row.Attr(row.owner).Column()}))
        .Where(row.Attr(row.owner).In(chunk));
    while (cursor.Fetch()) {
      KXG::KXGNetVEth veth;
      interfaceColumns().read(row, veth);
      devices[row.id.Get()] = std::move(veth);
      order.emplace_back(rdbmsGuidToGuid(row.owner.Get()), row.id.Get());
      deviceIds.push_back(row.id.Get());
    }
  });
  // Lays the extra settings over the devices already read; a device without such a row keeps what
  // the first pass gave it. The at() finds its device because the statement asks only for ids
  // collected above.
  forEachChunk(deviceIds, [&](const std::vector<int>& chunk) {
    KX_NetDevice row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project(interfaceSettingColumns().readProjection(row, {row.Attr(row.netDevice).Column()}))
        .Where(row.Attr(row.netDevice).In(chunk));
    while (cursor.Fetch()) interfaceSettingColumns().read(row, devices.at(row.netDevice.Get()));
  });
  // Addresses that cannot be read leave the lists empty: the devices still load.
  std::unordered_map<int, std::vector<std::string>> ipv4, ipv6;
  // A nested readPart catches the failure here, so it does not reach the one in the constructor
  // and mark all the interfaces unreadable.
  if (!readPart([&](const KXBRdbmsTran& inner) {
        forEachChunk(deviceIds, [&](const std::vector<int>& chunk) {
          ServerIPAddress row;
          ASCursor cursor(*inner);
          cursor.Filter()
              .Project({row.Attr(row.netDevice), row.Attr(row.kind), row.Attr(row.low), row.Attr(row.high)})
              .Where(row.Attr(row.netDevice).In(chunk));
          // Both are outputs of readServerIPAddress: the address as text and the list it belongs
          // to. A row for which it returns false is skipped.
          std::string text;
          ServerAddressList list;
          while (cursor.Fetch())
            if (readServerIPAddress(row, text, list))
              (list == IPv4AddressList ? ipv4 : ipv6)[row.netDevice.Get()].push_back(text);
        });
      })) {
    // Earlier chunks may already have delivered addresses; dropping them keeps a device from
    // showing only part of its list.
    ipv4.clear();
    ipv6.clear();
  }
  // Follows the recorded order, since the unordered map has none. Devices and address lists are
  // moved out, so a device id may stand in the order only once.
  for (const auto& [owner, id] : order) {
    KXG::KXGNetVEth& veth = devices.at(id);
    if (const auto found = ipv6.find(id); found != ipv6.end()) veth.ipv6Addresses = std::move(found->second);
    if (const auto found = ipv4.find(id); found != ipv4.end()) veth.ipv4Addresses = std::move(found->second);
    netVEths_.values[owner].push_back(std::move(veth));
  }
}

// Name and WINS servers keep row order and repeats; search domains go into a set and come out
// sorted and without duplicates.
void ContainerParts::readNetworkSettings(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    NetworkSettings row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.owner), row.Attr(row.kind), row.Attr(row.value)})
        .Where(row.Attr(row.owner).In(chunk));
    while (cursor.Fetch()) {
      if (row.kind.IsNull()) continue;
      // This makes an entry even if the kind is ignored below. That does no harm, as an empty
      // entry reads the same as a missing one.
      NetworkValues& v = networkSettings_.values[rdbmsGuidToGuid(row.owner.Get())];
      switch (row.kind.Get()) {
        case NameServerSetting: v.nameServers.push_back(row.value.Get()); break;
        case SearchDomainSetting: v.searchDomains.insert(row.value.Get()); break;
        case WinsServerSetting: v.winsServers.push_back(row.value.Get()); break;
        default: break;
      }
    }
  });
}

// Reads every kind at once and sorts them by kind, so features() can serve several types from one
// read. Rows (37, a, 1), (37, a, 2) and (38, a, 3) of one container give 37: {a: 1} and 38: {a:
// 3}.
void ContainerParts::readFeatures(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    KX_ContainerFeature row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.container), row.Attr(row.kind), row.Attr(row.name), row.Attr(row.value)})
        .Where(row.Attr(row.container).In(chunk));
    while (cursor.Fetch())  // the first row of a name wins; a NULL value reads as empty
      features_.values[rdbmsGuidToGuid(row.container.Get())][row.kind.Get()].emplace(row.name.Get(), row.value.Get());
  });
}

// Follows a chain of ids: usage to version, version to template, template to name and kind. If a
// container uses version 5, version 5 is "1.0" of template 2, and template 2 is named "x" and
// listed in KX_OSTemplate, the container's OS template becomes ("x", "1.0").
void ContainerParts::readTemplates(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  std::vector<std::pair<KXBGUID, int>> usages;  // container and version id, as the rows came
  std::set<int> versionIds;
  forEachChunk(ids, [&](const std::vector<Guid>& chunk) {
    KX_TemplateContainerUsage row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.container), row.Attr(row.versionId)}).Where(row.Attr(row.container).In(chunk));
    while (cursor.Fetch()) {
      usages.emplace_back(rdbmsGuidToGuid(row.container.Get()), row.versionId.Get());
      versionIds.insert(row.versionId.Get());
    }
  });
  std::unordered_map<int, std::pair<int, std::string>> versions;  // id to template id and version text
  std::set<int> templateIds;
  forEachChunk(distinct(versionIds), [&](const std::vector<int>& chunk) {
    KX_TemplateVersion row;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({row.Attr(row.id), row.Attr(row.templateId), row.Attr(row.version)})
        .Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch()) {
      versions[row.id.Get()] = {row.templateId.Get(), row.version.Get()};
      templateIds.insert(row.templateId.Get());
    }
  });
  const std::vector<int> templateKeys = distinct(templateIds);
  std::unordered_map<int, std::string> names;
  forEachChunk(templateKeys, [&](const std::vector<int>& chunk) {
    KX_Template row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id), row.Attr(row.name)}).Where(row.Attr(row.id).In(chunk));
    while (cursor.Fetch()) names[row.id.Get()] = row.name.Get();
  });
  std::set<int> osTemplates, applicationTemplates;
  // The two tables serve only as membership lists. The row is taken by value and its type picks
  // the table, so one body serves both.
  const auto readKinds = [&](auto row, std::set<int>& found) {
    forEachChunk(templateKeys, [&](const std::vector<int>& chunk) {
      ASCursor cursor(*tran);
      cursor.Filter().Project({row.Attr(row.templateId)}).Where(row.Attr(row.templateId).In(chunk));
      while (cursor.Fetch()) found.insert(row.templateId.Get());
    });
  };
  readKinds(KX_OSTemplate(), osTemplates);
  readKinds(KX_ApplicationTemplate(), applicationTemplates);

  for (const auto& [container, versionId] : usages) {
    // Taken before the checks, so a container whose usages all lead nowhere still has an entry,
    // though an empty one.
    Templates& t = templates_.values[container];
    const auto version = versions.find(versionId);
    if (version == versions.end()) continue;
    const int templateId = version->second.first;
    const auto name = names.find(templateId);
    if (name == names.end()) continue;
    if (osTemplates.count(templateId) != 0)
      t.os = KXG::KXGTemplate(name->second, version->second.second);
    else if (applicationTemplates.count(templateId) != 0)
      t.applications.emplace_back(name->second, version->second.second);
  }
}

// Replaces whatever the caller's set held; on -1 it is not touched.
int ContainerParts::qoses(std::set<KXBQoS>& out, const KXBGUID& id) const {
  const auto* read = qoses_.of(id);
  if (read == nullptr) return -1;
  out = *read;
  return 0;
}

int ContainerParts::capabilities(std::set<KXG::KXGEnvCapability>& out, const KXBGUID& id) const {
  const auto* read = capabilities_.of(id);
  if (read == nullptr) return -1;
  out = *read;
  return 0;
}

int ContainerParts::netVEths(std::vector<KXG::KXGNetVEth>& out, const KXBGUID& id) const {
  const auto* read = netVEths_.of(id);
  if (read == nullptr) return -1;
  out = *read;
  return 0;
}

int ContainerParts::networkSettings(KXBOptionalProperty<std::set<std::string>>& searchDomains,
                                    KXBOptionalProperty<std::vector<std::string>>& nameServers,
                                    KXBOptionalProperty<std::vector<std::string>>& winsServers,
                                    const KXBGUID& id) const {
  // The outputs are assigned only from lists with content, so a caller can tell "nothing
  // configured" (0 and unspecified) from "not readable" (-1).
  const NetworkValues* read = networkSettings_.of(id);
  if (read == nullptr) return -1;
  if (!read->searchDomains.empty()) searchDomains = read->searchDomains;
  if (!read->nameServers.empty()) nameServers = read->nameServers;
  if (!read->winsServers.empty()) winsServers = read->winsServers;
  return 0;
}

int ContainerParts::features(KXBOptionalProperty<std::map<std::string, std::string>>& out, const KXBGUID& id,
                             int type) const {
  const auto* read = features_.of(id);
  if (read == nullptr) return -1;
  const auto found = read->find(type);
  // A type without rows yields a specified, empty map, unlike the network settings, which stay
  // unspecified.
  out = found == read->end() ? std::map<std::string, std::string>() : found->second;
  return 0;
}

// Unlike the other getters this one appends to applications, so the caller passes an empty vector
// to get just this container's. Without an OS template it still returns 0 and leaves osTemplate as
// passed in.
int ContainerParts::templates(KXG::KXGTemplate& osTemplate, std::vector<KXG::KXGTemplate>& applications,
                              const KXBGUID& id) const {
  const Templates* read = templates_.of(id);
  if (read == nullptr) return -1;
  if (read->os) osTemplate = *read->os;
  applications.insert(applications.end(), read->applications.begin(), read->applications.end());
  return 0;
}

}  // namespace KXB::SampleLoaders
