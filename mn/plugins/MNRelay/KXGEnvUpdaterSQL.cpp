#include "KXGEnvUpdaterSQL.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Mirror/KXBMirrorRows.h"
#include "Mirror/KXBMirrorSettings.h"
#include "Mirror/KXBRefreshDigest.h"
#include "Mirror/KXBUpdateOrInsert.h"
#include "Mirror/KXGTemplateUsage.h"
#include "kxb/AssignVStr.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBRdbmsError.h"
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

// replace: the container was stored before, so it may have rows to clear first.
void writeInterfaces(const KXBRdbmsTran& tran, const Guid& id, const KXGEnvConfig& config, bool replace) {
  if (replace) {
    NetDevice old;
    // Their addresses and container settings go with them (ON DELETE CASCADE).
    ASDeleter(*tran, old).Where(old.Attr(old.owner) == id).Execute();
  }
  const KXGEnvConfig::NetVEthList interfaces = cfgGetter(config, &KXGEnvConfig::getNetVEths);
  if (!interfaces.isSpecified()) return;
  for (const KXGNetVEth& veth : interfaces.get()) {
    NetDevice device;
    device.owner = id;
    KXB::interfaceColumns().write(device, veth);
    tran->Insert(device);
    const int deviceId = static_cast<int>(tran->GetInsertId());
    for (const KXB::KXBIPAddress& address : veth.addresses) {
      IPAddress row;
      KXB::fillIPAddress(row, deviceId, address);
      tran->Insert(row);
    }
    for (const auto& [texts, list] : {std::pair{&veth.ipv4Addresses, KXB::IPv4AddressList},
                                      std::pair{&veth.ipv6Addresses, KXB::IPv6AddressList}})
      for (const std::string& text : *texts) {
        ServerIPAddress row;
        KXB::fillServerIPAddress(row, deviceId, text, list);
        tran->Insert(row);
      }
    // A row of its own per interface: nothing of the previous interface carries over.
    KX_NetDevice settings;
    settings.netDevice = deviceId;
    KXB::interfaceSettingColumns().write(settings, veth);
    tran->Insert(settings);
  }
}

void writeFeatures(const KXBRdbmsTran& tran, const Guid& id, int kind, const KXGEnvConfig::StringMap& features,
                   bool replace) {
  if (replace) {
    KX_ContainerFeature old;
    ASDeleter(*tran, old).Where(old.Attr(old.container) == id && old.Attr(old.kind) == kind).Execute();
  }
  if (!features.isSpecified()) return;
  for (const auto& [name, value] : features.get()) {
    KX_ContainerFeature row;
    row.container = id;
    row.kind = kind;
    row.name = name;
    row.value = value;
    tran->Insert(row);
  }
}

void writeCapabilities(const KXBRdbmsTran& tran, const Guid& id, const KXGEnvConfig& config, bool replace) {
  if (replace) {
    Capabilities old;
    ASDeleter(*tran, old).Where(old.Attr(old.owner) == id).Execute();
  }
  const KXGEnvConfig::CapabilitySet capabilities = cfgGetter(config, &KXGEnvConfig::getCapabilities);
  if (!capabilities.isSpecified()) return;
  for (const KXGEnvCapability& c : capabilities.get()) {
    Capabilities row;
    row.owner = id;
    row.name = c.name;
    row.isOn = c.on ? 1 : 0;
    tran->Insert(row);
  }
}

// One look for the stored row and the parent: found tells whether the object is stored
// (its row then in stored), parentSeen whether its parent exists, which is all that
// linking it below the parent needs.
void lookUpWithParent(const KXBRdbmsTran& tran, const BaseObject& object, BaseObject& stored, bool& found,
                      bool& parentSeen) {
  BaseObject row;
  ASCursor cursor(*tran, row);
  std::vector<Guid> ids{object.id.Get()};
  if (object.parent.IsNotNull()) ids.push_back(object.parent.Get());
  cursor.Filter().Where(row.Attr(row.id).In(ids));
  while (cursor.Fetch()) {
    if (row.id.Get() == object.id.Get()) {
      stored = row;
      found = true;
    } else {
      parentSeen = true;
    }
  }
}

// Writes the container's rows in tran: 0, or -1 when it cannot be linked below its
// parent (rows were written then: the transaction must not commit). Throws AException.
int writeKXGEnv(const KXBRdbmsTran& tran, const KXB::KXBEnv& env, const Guid& id, const Guid& digest) {
  const KXGEnvConfig config(env.getVirtualConfig());
  const KXGEnvConfig::OptBool sampleFlag = cfgGetter(config, &KXGEnvConfig::getSample);
  const bool sample = sampleFlag.isSpecified() && sampleFlag.get();
  BaseObject object;
  KXB::assignBaseObjectAttributes(sample ? 10 : 2, object, env);
  Environment row;
  KXB::assignEnvironmentAttributes(2, row, env);
  KXN::cfgGetterSafe(row.disabled, config, &KXB::KXBVEnvConfig::getDisabled);
  row.vtTypeId = KXB::gainVtTypeId(tran, KXGEnv::type.c_str());
  row.osInfoId = KXB::gainOSInfoId(tran, config);
  row.mirrorDigest = digest;
  KX_Container container;
  fillContainerRow(container, id, config);

  BaseObject stored;
  bool found = false, parentSeen = false;
  lookUpWithParent(tran, object, stored, found, parentSeen);
  bool link = !found;
  if (found) {
    tran->Update(object);
    KXB::updateOrInsert(tran, row);
    if (object.parent.IsNotNull() && (stored.parent.IsNull() || stored.parent.Get() != object.parent.Get())) {
      KXB::unlinkEnv(stored, *tran);
      link = true;
    }
  } else {
    // A stale Environment or KX_Container row cannot outlive its object row (ON DELETE
    // CASCADE), so there is nothing to clear first; nor are there dependent rows below.
    tran->Insert(object);
    tran->Insert(row);
  }
  if (link && !parentSeen && KXB::linkEnv(object, *tran) != 0) {
    KXB_LOG2(kComponent).put(KXB::Log2::Error, "linkEnv() has failed.");
    return -1;
  }
  writeInterfaces(tran, id, config, found);
  writeFeatures(tran, id, KXB::FeatureRow, cfgGetter(config, &KXGEnvConfig::getFeatures), found);
  writeFeatures(tran, id, KXB::DeviceNodeRow, cfgGetter(config, &KXGEnvConfig::getDevNodes), found);
  // Sets the OS template version into the settings row, written right after.
  refreshTemplateUsage(config, tran, container, found);
  if (found)
    KXB::updateOrInsert(tran, container);
  else
    tran->Insert(container);
  if (sample) {
    refreshWinsServers(tran, id, config, found);
    KXB::refreshNameServers(tran, id, config, found);
    KXB::refreshSearchDomains(tran, id, config, found);
    KXB::refreshQoSes(tran, id, config, found);
    writeCapabilities(tran, id, config, found);
    KXB::refreshOfflineServices(tran, id, cfgGetter(config, &KXB::KXBVEnvConfig::getOfflineServices), found);
  }
  return 0;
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
    KXB::KXBMirrorDictionaryScope dictionaries;
    KXBRdbmsTran tran;
    const Guid id = KXB::guidToRDBMSGuid(env.getEID());
    const Guid digest = KXB::refreshDigest(env, kRowFormat);
    if (KXB::isUnchanged(tran, id, digest)) return 0;  // only read: nothing to commit
    if (const int rc = writeKXGEnv(tran, env, id, digest); rc != 0) return rc;
    tran.commit();
    if (tran.isOutermost()) dictionaries.commit();
    return 0;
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
    const std::vector<bool> unchanged = KXB::areUnchanged(tran, ids, digests);
    for (std::size_t i = 0; i < offers.size(); ++i)
      if (!unchanged[i] && writeKXGEnv(tran, *offers[i].env, ids[i], digests[i]) != 0) return false;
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
