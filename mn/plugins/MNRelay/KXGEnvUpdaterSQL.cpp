#include "KXGEnvUpdaterSQL.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Mirror/KXBMirrorRows.h"
#include "Mirror/KXBMirrorSettings.h"
#include "Mirror/KXBRefreshDigest.h"
#include "Mirror/KXBTypeChangeRows.h"
#include "Mirror/KXBUpdateOrInsert.h"
#include "Mirror/KXGTemplateUsage.h"
#include "kxb/AssignVStr.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXGEnv.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/AddressColumns.h"
#include "kxb/mirror/ColumnValues.h"
#include "kxb/mirror/ContainerColumns.h"
#include "kxb/mirror/MirrorColumns.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorObjects.h"
#include "kxb/mirror/MirrorRows.h"
#include "kxb/mirror/MirrorSettings.h"
#include "schema/mirror/Capabilities.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_ContainerFeature.h"
#include "schema/mirror/KX_NetDevice.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/ServerIPAddress.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASUpdater.h"
#include "sqbind/ASVStr.h"

namespace KXG {
namespace {

using KXB::cfgGetter;
using KXB::KXBRdbmsTran;

constexpr const char* kComponent = "MNRelay";
// What this updater writes, for the refresh digest: change it when the rows change.
constexpr int kRowFormat = 1;

void fillContainerRow(KX_Container& row, const Guid& id, const KXGEnvConfig& config) {
  row.id = id;
  KXB::containerColumns().write(row, config);
  row.osTemplateVersionId.SetNull();  // the template step sets it when it finds the OS template
}

// The rows below one interface whose NetDevice row has the id deviceId: its addresses and
// its own settings row (nothing of the previous interface carries over).
void writeInterfaceRows(KXB::MirrorRows& rows, int deviceId, const KXGNetVEth& veth) {
  for (const KXB::KXBIPAddress& address : veth.addresses) {
    IPAddress row;
    KXB::fillIPAddress(row, deviceId, address);
    rows.insert(row);
  }
  for (const auto& [texts, list] : {std::pair{&veth.ipv4Addresses, KXB::IPv4AddressList},
                                    std::pair{&veth.ipv6Addresses, KXB::IPv6AddressList}})
    for (const std::string& text : *texts) {
      ServerIPAddress row;
      KXB::fillServerIPAddress(row, deviceId, text, list);
      rows.insert(row);
    }
  KX_NetDevice settings;
  settings.netDevice = deviceId;
  KXB::interfaceSettingColumns().write(settings, veth);
  rows.insert(settings);
}

std::vector<KXGNetVEth> interfacesOf(const KXGEnvConfig& config) {
  const KXGEnvConfig::NetVEthList interfaces = cfgGetter(config, &KXGEnvConfig::getNetVEths);
  return interfaces.isSpecified() ? interfaces.get() : std::vector<KXGNetVEth>();
}

NetDevice interfaceRow(const Guid& id, const KXGNetVEth& veth) {
  NetDevice device;
  device.owner = id;
  KXB::interfaceColumns().write(device, veth);
  return device;
}

// replace: the container was stored before, so it may have rows to clear first. Each
// interface's rows need its NetDevice id, so its row is written at once.
void writeInterfaces(KXB::MirrorRows& rows, const Guid& id, const KXGEnvConfig& config, bool replace) {
  const KXBRdbmsTran& tran = rows.tran();
  if (replace) {
    NetDevice old;
    // Their addresses and container settings go with them (ON DELETE CASCADE).
    ASDeleter(*tran, old).Where(old.Attr(old.owner) == id).Execute();
  }
  for (const KXGNetVEth& veth : interfacesOf(config)) {
    NetDevice device = interfaceRow(id, veth);
    tran->Insert(device);
    writeInterfaceRows(rows, static_cast<int>(tran->GetInsertId()), veth);
  }
}

void writeFeatures(KXB::MirrorRows& rows, const Guid& id, int kind, const KXGEnvConfig::StringMap& features,
                   bool replace) {
  if (replace) {
    KX_ContainerFeature old;
    ASDeleter(*rows.tran(), old).Where(old.Attr(old.container) == id && old.Attr(old.kind) == kind).Execute();
  }
  if (!features.isSpecified()) return;
  for (const auto& [name, value] : features.get()) {
    KX_ContainerFeature row;
    row.container = id;
    row.kind = kind;
    row.name = name;
    row.value = value;
    rows.insert(row);
  }
}

void writeCapabilities(KXB::MirrorRows& rows, const Guid& id, const KXGEnvConfig& config, bool replace) {
  if (replace) {
    Capabilities old;
    ASDeleter(*rows.tran(), old).Where(old.Attr(old.owner) == id).Execute();
  }
  const KXGEnvConfig::CapabilitySet capabilities = cfgGetter(config, &KXGEnvConfig::getCapabilities);
  if (!capabilities.isSpecified()) return;
  for (const KXGEnvCapability& c : capabilities.get()) {
    Capabilities row;
    row.owner = id;
    row.name = c.name;
    row.isOn = c.on ? 1 : 0;
    rows.insert(row);
  }
}

// Byte order: any fixed order will do for looking ids up.
struct GuidLess {
  bool operator()(const Guid& a, const Guid& b) const noexcept { return std::memcmp(a.Raw(), b.Raw(), Guid::kSize) < 0; }
};

// The given objects and parents that are stored, each with its stored parent, in one look.
using StoredObjects = std::map<Guid, std::optional<Guid>, GuidLess>;
StoredObjects storedObjects(const KXBRdbmsTran& tran, const std::vector<Guid>& ids) {
  StoredObjects stored;
  if (ids.empty()) return stored;
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id), row.Attr(row.parent)}).Where(row.Attr(row.id).In(ids));
  while (cursor.Fetch())
    stored[row.id.Get()] = row.parent.IsNull() ? std::nullopt : std::optional<Guid>(row.parent.Get());
  return stored;
}

// A stored container that moved below another stored parent and changed nothing else.
struct Move {
  Guid id, parent, digest;
  std::string parentEid;
};

// Whether env, whose digest is not the stored one, only moved: its digest below the stored
// parent is the stored digest, so every row but the parent's would be written the same.
std::optional<Move> onlyMoved(const KXB::KXBEnv& env, const Guid& digest, const std::optional<Guid>& storedDigest,
                              const StoredObjects& stored) {
  const auto object = stored.find(KXB::guidToRDBMSGuid(env.getEID()));
  const Guid parent = KXB::guidToRDBMSGuid(env.getParentEID());
  if (!storedDigest || object == stored.end() || !object->second || !env.getParentEID().isValid() ||
      !stored.count(parent) || *object->second == parent)
    return std::nullopt;
  const KXB::KXBEID storedParent(KXB::rdbmsGuidToGuid(*object->second));
  if (KXB::refreshDigest(env, kRowFormat, storedParent) != *storedDigest) return std::nullopt;
  return Move{object->first, parent, digest, env.getParentEID().toString()};
}

// The rows a move changes: the parent, a statement per new parent (the triggers move the
// ancestors), and the Environment row's parent id and digest.
void writeMoves(const KXBRdbmsTran& tran, const std::vector<Move>& moves) {
  std::map<Guid, std::vector<Guid>, GuidLess> byParent;
  for (const Move& m : moves) byParent[m.parent].push_back(m.id);
  for (const auto& [parent, ids] : byParent) {
    BaseObject row;
    ASUpdater(*tran, row).Set(row.Attr(row.parent), parent).Where(row.Attr(row.id).In(ids)).Execute();
  }
  for (const Move& m : moves) {
    Environment row;
    ASUpdater(*tran, row)
        .Set(row.Attr(row.parentEid), ASVStr(m.parentEid))
        .Set(row.Attr(row.mirrorDigest), m.digest)
        .Where(row.Attr(row.id) == m.id)
        .Execute();
  }
}

// The rows of one container made from its environment, before any is written.
struct ContainerRows {
  ContainerRows(const KXBRdbmsTran& tran, const KXB::KXBEnv& env, const Guid& id, const Guid& digest)
      : config(env.getVirtualConfig()) {
    const KXGEnvConfig::OptBool sampleFlag = cfgGetter(config, &KXGEnvConfig::getSample);
    sample = sampleFlag.isSpecified() && sampleFlag.get();
    KXB::assignBaseObjectAttributes(sample ? 10 : 2, object, env);
    KXB::assignEnvironmentAttributes(2, environment, env);
    KXN::cfgGetterSafe(environment.disabled, config, &KXB::KXBVEnvConfig::getDisabled);
    environment.vtTypeId = KXB::gainVtTypeId(tran, KXGEnv::type.c_str());
    environment.osInfoId = KXB::gainOSInfoId(tran, config);
    environment.mirrorDigest = digest;
    fillContainerRow(container, id, config);
  }

  const KXGEnvConfig config;
  bool sample = false;
  BaseObject object;
  Environment environment;
  KX_Container container;
};

// The container's rows below its object and Environment rows but its interfaces' (which
// the caller writes): features, device nodes, template usage, the settings row and, for a
// sample, its setting rows. replace: the container was stored before.
void writeContainerRows(KXB::MirrorRows& rows, ContainerRows& c, const Guid& id, bool replace) {
  writeFeatures(rows, id, KXB::FeatureRow, cfgGetter(c.config, &KXGEnvConfig::getFeatures), replace);
  writeFeatures(rows, id, KXB::DeviceNodeRow, cfgGetter(c.config, &KXGEnvConfig::getDevNodes), replace);
  // Sets the OS template version into the settings row, written right after.
  refreshTemplateUsage(c.config, rows, c.container, replace);
  if (replace)
    KXB::updateOrInsert(rows.tran(), c.container);
  else
    rows.insert(c.container);
  if (c.sample) {
    refreshWinsServers(rows, id, c.config, replace);
    KXB::refreshNameServers(rows, id, c.config, replace);
    KXB::refreshSearchDomains(rows, id, c.config, replace);
    KXB::refreshQoSes(rows, id, c.config, replace);
    writeCapabilities(rows, id, c.config, replace);
    KXB::refreshOfflineServices(rows, id, cfgGetter(c.config, &KXB::KXBVEnvConfig::getOfflineServices), replace);
  }
}

// Writes the container's rows in tran: 0, or -1 when it cannot be linked below its
// parent (rows were written then: the transaction must not commit). Throws AException.
int writeKXGEnv(const KXBRdbmsTran& tran, ContainerRows& c, const Guid& id) {
  BaseObject stored;
  bool found = false, parentSeen = false;
  {
    BaseObject row;
    ASCursor cursor(*tran, row);
    std::vector<Guid> ids{c.object.id.Get()};
    if (c.object.parent.IsNotNull()) ids.push_back(c.object.parent.Get());
    cursor.Filter().Where(row.Attr(row.id).In(ids));
    while (cursor.Fetch()) {
      if (row.id.Get() == c.object.id.Get()) {
        stored = row;
        found = true;
      } else {
        parentSeen = true;
      }
    }
  }
  bool link = !found;
  if (found) {
    // Stored as a virtual machine (or a sample, of either type): that type's rows go.
    if (stored.type.IsNull() || stored.type.Get() != 2) KXB::clearVirtualMachineOnlyRows(tran, id);
    tran->Update(c.object);
    KXB::updateOrInsert(tran, c.environment);
    if (c.object.parent.IsNotNull() && (stored.parent.IsNull() || stored.parent.Get() != c.object.parent.Get())) {
      KXB::unlinkEnv(stored, *tran);
      link = true;
    }
  } else {
    // A stale Environment or KX_Container row cannot outlive its object row (ON DELETE
    // CASCADE), so there is nothing to clear first; nor are there dependent rows below.
    tran->Insert(c.object);
    tran->Insert(c.environment);
  }
  if (link && !parentSeen && KXB::linkEnv(c.object, *tran) != 0) {
    KXB_LOG2(kComponent).put(KXB::Log2::Error, "linkEnv() has failed.");
    return -1;
  }
  KXB::MirrorRows rows(tran, false);
  writeInterfaces(rows, id, c.config, found);
  writeContainerRows(rows, c, id, found);
  return 0;
}

// Writes containers that are not stored yet, whose parents are, with multi-row statements:
// every table's rows of all of them at once; the interfaces' own rows after their
// NetDevice rows, whose ids are then read back by owner in the order they were written
// (AUTO_INCREMENT gives a statement's rows rising ids, and a later statement of the
// transaction higher ones, whatever other writers take meanwhile). Throws AException.
void writeNewContainers(const KXBRdbmsTran& tran, std::vector<std::unique_ptr<ContainerRows>>& containers) {
  KXB::MirrorRows rows(tran, true);
  std::vector<Guid> owners;
  std::map<Guid, std::vector<KXGNetVEth>, GuidLess> interfaces;
  for (const auto& c : containers) {
    const Guid id = c->object.id.Get();
    rows.insert(c->object);
    rows.insert(c->environment);
    std::vector<KXGNetVEth> veths = interfacesOf(c->config);
    for (const KXGNetVEth& veth : veths) {
      NetDevice device = interfaceRow(id, veth);
      rows.insert(device);
    }
    if (!veths.empty()) {
      owners.push_back(id);
      interfaces.emplace(id, std::move(veths));
    }
    writeContainerRows(rows, *c, id, false);
  }
  rows.flush();
  if (owners.empty()) return;

  std::map<Guid, std::vector<int>, GuidLess> deviceIds;
  {
    NetDevice row;
    ASCursor cursor(*tran);
    // No ORDER BY: the server could then walk the whole table by its key instead of
    // the owners' index; each owner's few ids are sorted here.
    cursor.Filter().Project({row.Attr(row.id), row.Attr(row.owner)}).Where(row.Attr(row.owner).In(owners));
    while (cursor.Fetch()) deviceIds[row.owner.Get()].push_back(row.id.Get());
  }
  for (auto& [owner, ids] : deviceIds) std::sort(ids.begin(), ids.end());
  KXB::MirrorRows below(tran, true);
  for (const auto& [owner, veths] : interfaces) {
    const std::vector<int>& ids = deviceIds[owner];
    if (ids.size() != veths.size()) throw AException("mirror: the interfaces written are not the ones read back");
    for (std::size_t i = 0; i < veths.size(); ++i) writeInterfaceRows(below, ids[i], veths[i]);
  }
  below.flush();
}

}  // namespace

bool isServiceVPS(int veid) { return veid == 1; }

int KXGEnvUpdaterSQL::insert(const KXB::KXBEnv& env) const { return refreshKXGEnv(env); }
int KXGEnvUpdaterSQL::update(const KXB::KXBEnv& env) const { return refreshKXGEnv(env); }
int KXGEnvUpdaterSQL::remove(const KXB::KXBEID& eid) const { return KXB::removeBaseObject(eid); }
int KXGEnvUpdaterSQL::sync(const KXB::KXBEID&, const std::set<KXB::KXBEID, KXB::KXBEnvIDComparator>&) const {
  return 0;
}

int KXGEnvUpdaterSQL::check(const KXB::KXBEnv& env) const {
  if (!KXB_CHECK(kComponent, env.getType() == KXGEnv::type)) return 0;
  int veid = 0;
  const KXGEnvConfig config(env.getVirtualConfig());
  return config.getVeid(veid) == 0 && isServiceVPS(veid) ? -1 : 0;
}

int KXGEnvUpdaterSQL::refreshKXGEnv(const KXB::KXBEnv& env) const {
  if (!KXB_CHECK(kComponent, env.getType() == KXGEnv::type)) return -1;
  try {
    // A deadlock's victim writes again: concurrent adds of templates meet in the lookup
    // and ancestor tables.
    return KXB::retryDeadlockVictim([&]() -> int {
      KXB::KXBMirrorDictionaryScope dictionaries;
      KXBRdbmsTran tran;
      const Guid id = KXB::guidToRDBMSGuid(env.getEID());
      const Guid digest = KXB::refreshDigest(env, kRowFormat);
      if (KXB::isUnchanged(tran, id, digest)) return 0;  // only read: nothing to commit
      ContainerRows rows(tran, env, id, digest);
      if (const int rc = writeKXGEnv(tran, rows, id); rc != 0) return rc;
      tran.commit();
      if (tran.isOutermost()) dictionaries.commit();
      return 0;
    });
  } catch (const AException& e) {
    // A remembered id that was wrong can only show as a failure: look again next time.
    KXB::forgetMirrorIds();
    return KXB::onRdbmsError(e);
  }
}

bool KXGEnvUpdaterSQL::refreshBatch(const std::vector<Offer>& offers) const {
  try {
    KXB::KXBMirrorDictionaryScope dictionaries;
    KXBRdbmsTran tran;
    // Inside a caller's transaction a failure would fail the caller's too, batch or not.
    if (!tran.isOutermost()) return false;
    std::vector<Guid> ids, digests;
    for (const Offer& offer : offers) {
      if (offer.env->getType() != KXGEnv::type) return false;
      ids.push_back(KXB::guidToRDBMSGuid(offer.env->getEID()));
      digests.push_back(KXB::refreshDigest(*offer.env, kRowFormat));
    }
    const std::vector<std::optional<Guid>> storedDigest = KXB::storedDigests(tran, ids);
    std::vector<Guid> looked;
    for (std::size_t i = 0; i < offers.size(); ++i) {
      if (storedDigest[i] == digests[i]) continue;
      looked.push_back(ids[i]);
      if (offers[i].env->getParentEID().isValid()) looked.push_back(KXB::guidToRDBMSGuid(offers[i].env->getParentEID()));
    }
    const StoredObjects stored = storedObjects(tran, looked);
    // Containers that only moved get their parent; those stored before are written one by
    // one (their old rows go first); new ones together. A new one whose parent is not
    // stored needs linking: one by one as well.
    std::vector<Move> moves;
    std::vector<std::unique_ptr<ContainerRows>> fresh;
    for (std::size_t i = 0; i < offers.size(); ++i) {
      if (storedDigest[i] == digests[i]) continue;
      if (std::optional<Move> move = onlyMoved(*offers[i].env, digests[i], storedDigest[i], stored)) {
        moves.push_back(std::move(*move));
        continue;
      }
      auto rows = std::make_unique<ContainerRows>(tran, *offers[i].env, ids[i], digests[i]);
      if (stored.count(ids[i]) == 0) {
        if (rows->object.parent.IsNull() || stored.count(rows->object.parent.Get()) == 0) return false;
        fresh.push_back(std::move(rows));
      } else if (writeKXGEnv(tran, *rows, ids[i]) != 0) {
        return false;
      }
    }
    writeMoves(tran, moves);
    if (!fresh.empty()) writeNewContainers(tran, fresh);
    tran.commit();
    dictionaries.commit();
    return true;
  } catch (const AException&) {
    KXB::forgetMirrorIds();
    return false;
  }
}

std::vector<int> KXGEnvUpdaterSQL::refreshMany(const std::vector<Offer>& offers) const {
  // Environments per transaction: enough that commits no longer dominate, few enough
  // for one IN list and short row locks.
  constexpr std::size_t kBatch = 200;
  std::vector<int> results(offers.size(), 0);
  for (std::size_t begin = 0; begin < offers.size(); begin += kBatch) {
    const std::size_t end = std::min(offers.size(), begin + kBatch);
    const std::vector<Offer> batch(offers.begin() + begin, offers.begin() + end);
    if (batch.size() > 1 && refreshBatch(batch)) continue;
    // A failure anywhere rolled the whole batch back: each on its own now, so the one
    // that fails keeps none of its rows and the others land.
    for (std::size_t i = begin; i < end; ++i) results[i] = refreshKXGEnv(*offers[i].env);
  }
  return results;
}

void registerKXGEnvUpdater() {
  KXB::KXBEnvFactory::getInstance()->registerEnvUpdater(KXGEnv::type, KXB::KXBEnvUpdaterSP(new KXGEnvUpdaterSQL()));
}

void removeKXGEnvUpdater() { KXB::KXBEnvFactory::getInstance()->unregisterEnvUpdater(KXGEnv::type); }

}  // namespace KXG
