#include "KXNEnvUpdaterSQL.h"

#include "kxb/mirror/ColumnValues.h"
#include "Mirror/KXBMirrorRows.h"
#include "Mirror/KXBMirrorSettings.h"
#include "Mirror/KXBRefreshDigest.h"
#include "Mirror/KXBTypeChangeRows.h"
#include "Mirror/KXBUpdateOrInsert.h"
#include "Mirror/KXNVMRows.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBFailureStreaks.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "kxb/mirror/MirrorObjects.h"
#include "kxb/mirror/MirrorRows.h"
#include "kxb/mirror/MirrorSettings.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/NetDevice.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXN {
namespace {

using KXB::KXBRdbmsTran;

constexpr const char* kComponent = "MNRelay";
// What this updater writes, for the refresh digest: change it when the rows change.
constexpr int kRowFormat = 1;

// Machines whose device list the reader refuses: the report's mistake, met again at every
// retry of the write until the report changes, so named when it starts and when it ends.
KXB::KXBFailureStreaks& unreadableDevices() {
  static auto* streaks = new KXB::KXBFailureStreaks;  // updaters may run after the plug-in's statics
  return *streaks;
}

}  // namespace

int KXNEnvUpdaterSQL::insert(const KXB::KXBEnv& env) const { return refreshKXNEnv(env); }
int KXNEnvUpdaterSQL::update(const KXB::KXBEnv& env) const { return refreshKXNEnv(env); }
int KXNEnvUpdaterSQL::remove(const KXB::KXBEID& eid) const { return KXB::removeBaseObject(eid); }
int KXNEnvUpdaterSQL::sync(const KXB::KXBEID&, const std::set<KXB::KXBEID, KXB::KXBEnvIDComparator>&) const {
  return 0;
}
int KXNEnvUpdaterSQL::check(const KXB::KXBEnv&) const { return 0; }

int KXNEnvUpdaterSQL::refreshKXNEnv(const KXB::KXBEnv& env) const {
  if (!KXB_CHECK(kComponent, env.getType() == KXNEnv::type)) return -1;
  try {
    // A deadlock's victim writes again: concurrent adds of templates meet in the lookup
    // and ancestor tables.
    return KXB::retryDeadlockVictim([&]() -> int {
      KXB::KXBMirrorDictionaryScope dictionaries;
      KXBRdbmsTran tran;
      const Guid id = KXB::guidToRDBMSGuid(env.getEID());
      const Guid digest = KXB::refreshDigest(env, kRowFormat);
      if (KXB::isUnchanged(tran, id, digest)) return 0;  // only read: nothing to commit

      const KXNEnvConfig config(env.getVirtualConfig());
      // Read before anything is written: a list that cannot be read must leave the stored
      // devices as they are, never read as "no devices". (A configuration with no message
      // at all gives none.)
      KXB::KXBOptionalProperty<KXNVMDeviceList> devices;
      const std::string eid = env.getEID().toString();
      if (config.hasMessage() && config.getDevices(devices) != 0) {
        const bool first = unreadableDevices().failed(eid);
        KXB_LOG2(kComponent).put(first ? KXB::Log2::Warning : KXB::Log2::Trace,
                                 "The devices of virtual machine %s cannot be read%s", eid.c_str(),
                                 first ? " (it is not written until they can)" : "");
        return -1;
      }
      if (const auto streak = unreadableDevices().ended(eid))
        KXB_LOG2(kComponent).put(KXB::Log2::Notice, "The devices of virtual machine %s are read again; writes failed on them %s",
                                 eid.c_str(), streak->describe().c_str());
      bool sample = false;
      if (config.getTemplate(sample) != 0) sample = false;
      BaseObject object;
      KXB::assignBaseObjectAttributes(sample ? 10 : 3, object, env);
      Environment row;
      KXB::assignEnvironmentAttributes(3, row, env);
      cfgGetterSafe(row.disabled, config, &KXB::KXBVEnvConfig::getDisabled);
      row.vtTypeId = KXB::gainVtTypeId(tran, KXNEnv::type.c_str());
      row.osInfoId = KXB::gainOSInfoId(tran, config);
      row.mirrorDigest = digest;
      HM_VirtualMachine vm;
      fillVirtualMachineRow(vm, id, config);

      BaseObject stored;
      bool found = false;
      {
        ASCursor cursor(*tran, stored);
        cursor.Filter().Where(stored.Attr(stored.id) == id);
        found = cursor.Fetch();
      }
      bool link = !found;
      if (found) {
        // Stored as a container (or a sample, of either type): that type's rows go.
        if (stored.type.IsNull() || stored.type.Get() != 3) KXB::clearContainerOnlyRows(tran, id);
        tran->Update(object);
        KXB::updateOrInsert(tran, row);
        KXB::updateOrInsert(tran, vm);
        if (object.parent.IsNotNull() && (stored.parent.IsNull() || stored.parent.Get() != object.parent.Get())) {
          KXB::unlinkEnv(stored, *tran);
          link = true;
        }
      } else {
        // Rows of an earlier object of this id went with it (ON DELETE CASCADE).
        tran->Insert(object);
        tran->Insert(row);
        tran->Insert(vm);
      }
      if (link && KXB::linkEnv(object, *tran) != 0) {
        KXB_LOG2(kComponent).put(KXB::Log2::Error, "linkEnv() has failed.");
        return -1;
      }

      if (found) {
        // The class, adapter and address rows go with their devices (ON DELETE CASCADE).
        HM_VMDevice oldDevice;
        ASDeleter(*tran, oldDevice).Where(oldDevice.Attr(oldDevice.vm) == id).Execute();
        NetDevice oldNet;
        ASDeleter(*tran, oldNet).Where(oldNet.Attr(oldNet.owner) == id).Execute();
      }
      if (devices.isSpecified())
        for (const KXNVMDeviceSP& device : devices.get())
          if (device) insertDevice(tran, id, *device);

      if (sample) {
        KXB::MirrorRows rows(tran, false);
        KXB::refreshNameServers(rows, id, config, found);
        KXB::refreshSearchDomains(rows, id, config, found);
        KXB::refreshQoSes(rows, id, config, found);
        KXB::refreshOfflineServices(rows, id, KXB::cfgGetter(config, &KXB::KXBVEnvConfig::getOfflineServices), found);
      }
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

void registerKXNEnvUpdater() {
  KXB::KXBEnvFactory::getInstance()->registerEnvUpdater(KXNEnv::type, KXB::KXBEnvUpdaterSP(new KXNEnvUpdaterSQL()));
}

void removeKXNEnvUpdater() { KXB::KXBEnvFactory::getInstance()->unregisterEnvUpdater(KXNEnv::type); }

}  // namespace KXN
