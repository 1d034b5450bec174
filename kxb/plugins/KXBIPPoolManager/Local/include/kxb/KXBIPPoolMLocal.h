// KXBIPPoolMLocal: the local implementation of the IP pool kind: pools with ranges,
// bindings and a disabled flag kept in IPPool, IPPoolRange and IPPoolBinding (a pool is
// also a BaseObject row of type 7), and temporary leases in IPPoolTempLease.
//
// Every public operation runs in one database transaction and commits at its end; a
// KXBException inside it becomes its return code with its text as the last error, a
// database failure becomes 10300 (KXBIPPoolMCodes.h), and nothing of a failed call is
// committed.
//
// The class is the thin face of the public operations; the work lies in free functions
// by concern (kxb/ippool/): the pool store, ranges and validation, and locks, leases and
// free ranges, whose header gives the lock rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kxb/KXBIPPoolM.h"
#include "kxb/KXBRequestModificatorLocal.h"

namespace KXB {

class KXBRdbmsTran;

// The object types a pool may be bound to (type -> kind), built once from the exported
// Map_objectTypesBinding_Array.
using KXBDBObjTypeID = int;
extern const std::pair<KXBDBObjTypeID, int> Map_objectTypesBinding_Array[4];
const std::map<KXBDBObjTypeID, int>& objectTypesBinding();

class KXBIPPoolMLocal : public KXBRequestModificatorLocal<KXBIPPoolM>, public virtual KXBIPPoolM {
 public:
  static constexpr std::int64_t kDefaultLeaseSeconds = 30;

  // defaultLeaseSeconds: lease time of allocations that give none (0: 30 seconds).
  KXBIPPoolMLocal(int defaultLeaseSeconds, const KXBAccessProviderSP& accessProvider);
  explicit KXBIPPoolMLocal(const KXBAccessProviderSP& accessProvider);
  ~KXBIPPoolMLocal() override;
  KXBIPPoolMLocal(const KXBIPPoolMLocal&) = delete;
  KXBIPPoolMLocal& operator=(const KXBIPPoolMLocal&) = delete;

  std::int64_t defaultLeaseSeconds() const noexcept { return defaultLeaseSeconds_; }

  // ---- public operations ---------------------------------------------------------------
  // Stores the pool under its id (a new one when empty); *id gets the id at once.
  int createIPPool(KXBGUID* id, const KXBIPPool& pool) override;
  // All or nothing: an unknown id destroys none (10301).
  int destroyIPPool(const KXBGUIDList& ids) override;
  // Changes a pool in place: name, description, netmask and gateway always; ranges,
  // bindings, dns and disabled when specified.
  int setIPPool(const KXBIPPool& pool) override;
  // Appends: every pool (no ids), the pools of ids, or the candidate pools of objectIds.
  int listIPPool(KXBIPPoolList* pools, const KXBGUIDList& ids, const KXBGUIDList& objectIds) override;
  int addIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) override;
  int delIPPoolRange(const KXBGUID& pool, const KXBIPRangeList& ranges) override;
  // Moves the part of ranges that pool holds to destination.
  int sliceIPPoolRange(const KXBGUID& pool, const KXBGUID& destination, const KXBIPRangeList& ranges) override;
  // Appends one record per leased address; the lowest free addresses, pool after pool.
  int allocateIP(KXBIPPoolAllocationList* allocations, const KXBAllocateIPParams& params) override;
  int releaseIP(const std::vector<std::string>& addresses) override;
  // Appends one record per pool (every pool when ids is empty); range is not read.
  int getIPPoolUsage(KXBIPPoolUsageList* usages, const KXBGUIDList& ids, const KXBIPRange& range,
                     bool details) override;

  // Inside the caller's transaction: the request's pool when it names a valid one, else
  // 10302 "automatic pool binding". Exported for callers outside the library; the library
  // itself chooses pools as getPoolsForAllocation does.
  static void findIPPool(KXBRdbmsTran& tran, KXBGUID& pool, const KXBAllocateIPParams& params);

 private:
  // The lease time of an allocation: the request's, else the default, else 30 seconds.
  std::int64_t leaseSeconds(const KXBAllocateIPParams& params) const;

  std::int64_t defaultLeaseSeconds_;
};

}  // namespace KXB
