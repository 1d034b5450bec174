#include "KXBHWNUpdaterSQL.h"

#include <string>
#include <vector>

#include "Mirror/KXBMirrorRows.h"
#include "Mirror/KXBRefreshDigest.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBIPAddress.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorColumns.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorObjects.h"
#include "schema/mirror/Environment.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

constexpr const char* kComponent = "MNRelay";
// What this updater writes, for the refresh digest: change it when the rows change.
constexpr int kRowFormat = 1;

// The first address of a stored comma-separated list ("" when there is none).
std::string firstStoredAddress(const std::string& list) {
  const std::size_t start = list.find_first_not_of(',');
  if (start == std::string::npos) return std::string();
  return list.substr(start, list.find(',', start) - start);
}

// The configuration's addresses with every one equal to first moved to the front, both
// groups in their order: a node keeps the address it was first known by.
KXBEnvConfig::AddressList keepFirstAddress(const KXBEnvConfig& config, const std::string& first) {
  KXBEnvConfig::AddressList addresses;
  if (config.getAddresses(addresses) != 0) return KXBEnvConfig::AddressList();
  if (!addresses.isSpecified()) return addresses;
  std::vector<KXBIPAddress> list = addresses.get();
  std::stable_partition(list.begin(), list.end(), [&](const KXBIPAddress& a) { return a.address() == first; });
  return KXBEnvConfig::AddressList(std::move(list));
}

std::vector<Guid> toGuids(const std::set<KXBEID, KXBEnvIDComparator>& ids) {
  std::vector<Guid> out;
  out.reserve(ids.size());
  for (const KXBEID& id : ids) out.push_back(guidToRDBMSGuid(id));
  return out;
}

}  // namespace

int KXBHWNodeUpdaterSQL::insert(const KXBEnv& env) const { return refreshHWNode(env); }
int KXBHWNodeUpdaterSQL::update(const KXBEnv& env) const { return refreshHWNode(env); }
int KXBHWNodeUpdaterSQL::remove(const KXBEID& eid) const { return removeBaseObject(eid); }
int KXBHWNodeUpdaterSQL::check(const KXBEnv&) const { return 0; }

int KXBHWNodeUpdaterSQL::refreshHWNode(const KXBEnv& env) const {
  if (!KXB_CHECK(kComponent, env.getType() == KXBEnv::type)) return -1;
  try {
    const BaseObject* root = getPhysicalRoot();
    if (root == nullptr) {
      KXB_LOG2(kComponent).put(Log2::Error, "[%s] getPhysicalRoot() replied NULL.", "refreshHWNode");
      return -1;
    }
    const BaseObject physicalRoot = *root;  // the helper's row is reused by later calls
    // A deadlock's victim writes again, as the other updaters do: a node that lost one
    // would keep itself and all its new containers out of the mirror.
    return retryDeadlockVictim([&]() -> int { return writeHWNode(env, physicalRoot); });
  } catch (const AException& e) {
    // A remembered id that was wrong can only show as a failure: look again next time.
    forgetMirrorIds();
    return onRdbmsError(e);
  }
}

int KXBHWNodeUpdaterSQL::writeHWNode(const KXBEnv& env, const BaseObject& root) const {
  BaseObject node;
  assignBaseObjectAttributes(1, node, env);
  KXBMirrorDictionaryScope dictionaries;
  KXBRdbmsTran tran;
  const Guid digest = refreshDigest(env, kRowFormat);
  if (isUnchanged(tran, node.id.Get(), digest)) return 0;  // only read: nothing to commit
  BaseObject stored;
  bool found = false;
  {
    ASCursor cursor(*tran, stored);
    cursor.Filter().Where(stored.Attr(stored.id) == node.id.Get());
    found = cursor.Fetch();
  }
  Environment row;
  assignEnvironmentAttributes(1, row, env);
  row.vtTypeId = gainVtTypeId(tran, KXBEnv::type.c_str());
  row.disabled = 0;
  row.osInfoId = gainOSInfoId(tran, env.getConfig());
  row.mirrorDigest = digest;
  if (found) {
    Environment storedRow;
    bool hasRow = false;
    {
      ASCursor cursor(*tran, storedRow);
      cursor.Filter().Where(storedRow.Attr(storedRow.id) == node.id.Get());
      hasRow = cursor.Fetch();
    }
    if (hasRow && !storedRow.addresses.Get().empty())
      assignEnvironmentIPList(row, keepFirstAddress(env.getConfig(), firstStoredAddress(storedRow.addresses.Get())));
    tran->Update(node);
    // A node whose Environment row went missing gets it back, rather than failing
    // every later refresh.
    if (hasRow)
      tran->Update(row);
    else
      tran->Insert(row);
  } else {
    tran->Insert(node);
    if (linkNonFolder(node, root, *tran) != 0) {
      KXB_LOG2(kComponent).put(Log2::Error, "[%s] linkNonFolder() has failed.", "refreshHWNode");
      return -1;
    }
    tran->Insert(row);
  }
  tran.commit();
  if (tran.isOutermost()) dictionaries.commit();
  return 0;
}

int KXBHWNodeUpdaterSQL::sync(const KXBEID& eid, const std::set<KXBEID, KXBEnvIDComparator>& keep) const {
  try {
    const std::vector<Guid> kept = toGuids(keep);
    return retryDeadlockVictim([&]() -> int {
      KXBRdbmsTran tran;
      std::vector<Guid> doomed;
      {
        BaseObject row;
        ASCursor cursor(*tran);
        ASComparison where = eid.isValid()
                                 ? (row.Attr(row.parent) == guidToRDBMSGuid(eid) &&
                                    row.Attr(row.type).In(std::vector<int>{2, 3, 4}))
                                 : (row.Attr(row.type) == 1);
        // The host's word: an empty set keeps nothing. Ids are bound, never spliced.
        if (!kept.empty()) where = where && !row.Attr(row.id).In(kept);
        cursor.Filter().Project({row.Attr(row.id)}).Where(where);
        while (cursor.Fetch()) doomed.push_back(row.id.Get());
      }
      if (!doomed.empty()) removeObjectsAndDescendants(*tran, doomed);
      tran.commit();
      return 0;
    });
  } catch (const AException& e) {
    return onRdbmsError(e);
  }
}

void registerHWNodeUpdater() {
  KXBEnvFactory::getInstance()->registerEnvUpdater(KXBEnv::type, KXBEnvUpdaterSP(new KXBHWNodeUpdaterSQL()));
}

void removeHWNodeUpdater() { KXBEnvFactory::getInstance()->unregisterEnvUpdater(KXBEnv::type); }

}  // namespace KXB
