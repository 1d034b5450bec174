// KXBIPPoolMLocal: the local implementation of the IP pool kind: pools with ranges,
// bindings and a disabled flag kept in IPPool, IPPoolRange and IPPoolBinding (a pool is
// also a BaseObject row of type 7), and temporary leases in IPPoolTempLease.
//
// Every public operation runs in one database transaction and commits at its end; a
// KXBException inside it becomes its return code with its text as the last error, a
// database failure becomes 10300 (KXBIPPoolMCodes.h), and nothing of a failed call is
// committed. The members below the public operations run inside the caller's open
// transaction and throw.
//
// Concurrency: an object belongs to the one request that built it and holds nothing but
// the default lease time; concurrent requests use objects of their own. Operations that
// touch leases lock before they read anything, so each sees every lease committed before
// it. An allocation from an explicit pool locks that pool's IPPool row: allocations from
// different pools run side by side (ranges of different pools never overlap, so neither
// writes a lease or a hint the other reads), those from one pool one after another.
// Release, usage, clean-up, allocations without an explicit pool and every writer of
// pools or ranges lock IPPoolLeaseLock's row and every IPPool row, so they run alone. The lease table's key on the address is
// the last guard against leasing an address twice.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kxb/KXBIPPoolM.h"
#include "kxb/KXBRequestModificatorLocal.h"
#include "kxb/compressed_set.h"

class ASTime;

namespace KXB {

class KXBRdbmsTran;

// What the objects of each type number can be: the types a pool may be bound to.
using KXBDBObjTypeID = int;
extern std::map<KXBDBObjTypeID, int> objectTypesBinding;

class KXBIPPoolMLocal : public KXBRequestModificatorLocal<KXBIPPoolM>, public virtual KXBIPPoolM {
 public:
  enum RangeOperation { Add = 0, Delete = 1, Slice = 2 };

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

  int operateWithRanges(RangeOperation operation, const KXBGUID& pool, const KXBGUID& destination,
                        const KXBIPRangeList& ranges);

  // ---- pool store (inside the caller's transaction; throw KXBException) ----------------
  static bool isIPPoolExists(KXBRdbmsTran& tran, const KXBGUID& id);
  static void checkIPPoolExists(KXBRdbmsTran& tran, const KXBGUID& id);
  static bool checkIPPoolDisabled(KXBRdbmsTran& tran, const KXBGUID& id);
  static void getBaseObjectType(KXBRdbmsTran& tran, const KXBGUID& object, int& type);
  static void destroyIPPool(KXBRdbmsTran& tran, const KXBGUID& id);
  static void saveIPPool(KXBRdbmsTran& tran, const KXBIPPool& pool);
  static void saveBindinds(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBGUIDList& objects);
  static void loadRanges(KXBRdbmsTran& tran, KXBIPRangeList& ranges, const KXBGUID& pool);
  static void loadBindings(KXBRdbmsTran& tran, KXBGUIDList& objects, const KXBGUID& pool);
  static void listIPPool(KXBRdbmsTran& tran, KXBGUIDList& ids);
  static void listIPPool(KXBRdbmsTran& tran, KXBIPPool& pool, const KXBGUID& id);
  static void listIPPool(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids);
  static void listIPPool(KXBRdbmsTran& tran, KXBIPPoolList& pools);
  static void listIPPool(KXBRdbmsTran& tran, KXBIPPoolList& pools, const KXBGUIDList& ids,
                         const KXBGUIDList& objectIds);
  static void saveIPRange(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRange& range);
  static void saveIPRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges);
  static void setIPRanges(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPRangeList& ranges);

  // ---- normalisation and validation ------------------------------------------------------
  static void normalizeRanges(KXBIPRangeList& ranges);
  static int checkNetmask(std::uint32_t netmask);
  static void netmaskToRangeEnd(KXBIPv6& end, const KXBIPv6& start, std::uint32_t netmask);
  // Refuses ranges that overlap each other (10303), mix families (10312) or overlap a
  // stored pool other than those in excluded (10303).
  static void validateIPPool(KXBRdbmsTran& tran, const KXBIPPool& pool, const KXBGUIDList& excluded = {});
  // The same checks for a pool's whole range set.
  static void validateRangeSet(KXBRdbmsTran& tran, const compressed_set& ranges, const KXBGUIDList& excluded);
  static bool isSameAddressFamily(const compressed_set& set, const range& r);
  static bool isIPv4Address(const KXBIPv6Math& address);
  // Range sets of all stored pools but the excluded ones, and their union.
  static void loadInternalList(KXBRdbmsTran& tran, std::map<KXBGUID, compressed_set>& pools, compressed_set& all,
                               const KXBGUIDList& excluded = {});
  static range toInternalRange(const KXBIPRange& r);

  // ---- range sets --------------------------------------------------------------------------
  static void rangesToInternalRangesList(compressed_set& set, const KXBIPRangeList& ranges);
  static void rangesToInternalRangesList(compressed_set& set, const std::vector<std::string>& addresses);
  static void internalRangesToRangesList(KXBIPRangeList& ranges, const compressed_set& set);
  static void addRange(compressed_set& target, const compressed_set& other);
  static void delRange(compressed_set& target, const compressed_set& other);
  static void loadInternalList(KXBRdbmsTran& tran, compressed_set& set, const KXBGUID& pool);

  // ---- leases ------------------------------------------------------------------------------
  // The first statement of every lease-touching operation: the exclusive lock (below) or
  // the lock of one pool (allocations from an explicit pool).
  static void lockLeases(KXBRdbmsTran& tran);
  static void lockPoolLeases(KXBRdbmsTran& tran, const KXBGUID& pool);
  // The leases that have ended (expired, or their address configured), as of now.
  static void findEndingLeases(KXBRdbmsTran& tran, compressed_set& ending, const ASTime& now);
  static void cleanDeadAllocations(KXBRdbmsTran& tran);
  static void allocateIP(KXBRdbmsTran& tran, const KXBIPv6& address, std::int64_t seconds);
  static void releaseIP(KXBRdbmsTran& tran, const KXBIPv6& address);
  static void loadUsedAddresses(KXBRdbmsTran& tran, compressed_set& used, const range& r);
  static void loadUsedAddresses(KXBRdbmsTran& tran, compressed_set& used, const KXBGUID& pool);
  static void findFreeIpAddressList(KXBRdbmsTran& tran, compressed_set& free, const KXBGUID& pool);
  static void loadConfiguredAddresses(KXBRdbmsTran& tran, compressed_set& configured, const range& r);
  static void loadLeasedAddresses(KXBRdbmsTran& tran, compressed_set& leased, const range& r);
  // Leases the lowest free addresses of pool (at most remaining, which it lowers) and
  // appends their records. Starts at the pool's allocation hint when the hint still holds,
  // and reads leases window by window from there, so a pool whose low addresses are all
  // leased costs no more than an empty one; leaves the hint at the lowest free address.
  // A pool that does not exist fails with 10301, a disabled one with 10311.
  static void allocateLowest(KXBRdbmsTran& tran, const KXBGUID& pool, int& remaining, std::int64_t seconds,
                             KXBIPPoolAllocationList& allocations);
  // The leases of freed ended: the hint of every pool that holds some of them comes down
  // to the lowest of those it holds.
  static void lowerAllocationHints(KXBRdbmsTran& tran, const compressed_set& freed);
  // Usage items of one range / of a pool: configured (seconds left 0) then leased.
  static void loadUsedAddresses(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items, const range& r);
  static void loadUsedAddresses(KXBRdbmsTran& tran, std::vector<KXBIPPoolAllocationItem>& items,
                                const KXBGUID& pool);

  // ---- candidate pools -------------------------------------------------------------------
  static void getPoolsForAllocation(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools,
                                    const KXBAllocateIPParams& params, bool skipDisabled);
  // The pools bound to object and its ancestors, nearest first; a cycle in the tree ends
  // the walk at the first object seen twice.
  static void collectParentsBaseObject(KXBRdbmsTran& tran, std::vector<KXBGUID>& pools, const KXBGUID& object,
                                       bool skipDisabled);
  static void findIPPool(KXBRdbmsTran& tran, KXBGUID& pool, const KXBAllocateIPParams& params);

 private:
  // The allocation after the lock: false, with nothing written, when leases have ended
  // but mayClean is off (the caller then retries under the exclusive lock).
  bool allocateLocked(KXBRdbmsTran& tran, KXBIPPoolAllocationList& allocations, const KXBAllocateIPParams& params,
                      bool mayClean) const;

  std::int64_t defaultLeaseSeconds_;
};

}  // namespace KXB
