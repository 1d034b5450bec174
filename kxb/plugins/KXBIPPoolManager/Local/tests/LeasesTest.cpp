// Allocation, release, clean-up and usage on a real database: the lowest free addresses
// pool after pool, lease times and limits, leases ended by time or by configuration,
// addresses beyond 2^63 in a half, counts of big pools, and parallel allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "kxb/IPPoolTestFixture.h"
#include "kxb/KXBException.h"
#include "kxb/KXBIPPoolMCodes.h"
#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBReturnsWithin.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/ippool/PoolLeases.h"
#include "kxb/ippool/PoolStore.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace KXB {
namespace {

namespace Code = IPPoolCode;
using Strings = std::vector<std::string>;

class LeasesTest : public testing::IPPoolTestFixture {
 protected:
  static KXBAllocateIPParams fromPool(const KXBGUID& pool, int count = 0) {
    KXBAllocateIPParams p;
    p.poolId = pool;
    p.count = count;
    return p;
  }
  Strings leased() {
    Strings out;
    for (const auto& [ip, end] : leases()) out.push_back(ip);
    return out;
  }
  // Leases from first up, as other allocations would have written them.
  void leaseRun(const std::string& first, int count) {
    const IPv6Format::Numeric n{KXBIPv6(first)};
    KXBRdbmsTran tran;
    for (int i = 0; i < count; ++i) {
      IPPoolTempLease lease;
      lease.ipLow = static_cast<long long>(n.low() + static_cast<std::uint64_t>(i));
      lease.ipHigh = static_cast<long long>(n.high());
      lease.endDate = static_cast<std::time_t>(now() + 3600);
      tran->Insert(lease);
    }
    tran.commit();
  }
  // Where the pool's next allocation starts: its lowest free address, if it has one.
  std::optional<KXBIPv6Math> hintOf(const KXBGUID& pool) {
    KXBRdbmsTran tran;
    return ippool::lowestFreeAddressLocked(tran, pool);
  }
  KXBIPPoolUsage usageOf(const KXBGUID& pool, bool details) {
    KXBIPPoolUsageList list;
    EXPECT_EQ(local.getIPPoolUsage(&list, {pool}, KXBIPRange(), details), 0) << getErrorMessage();
    return list.empty() ? KXBIPPoolUsage() : list.front();
  }
};

TEST_F(LeasesTest, TakesTheLowestFreeAddressesAroundConfiguredAndLeasedOnes) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.5"});
  configure("10.0.0.2");
  EXPECT_EQ(allocate(fromPool(pool, 0)), Strings{"10.0.0.1"});
  ASSERT_EQ(local.releaseIP({"10.0.0.1"}), 0);
  KXBAllocateIPParams wanted = fromPool(pool);
  wanted.addresses = {"10.0.0.3"};
  ASSERT_EQ(allocate(wanted), Strings{"10.0.0.3"});
  EXPECT_EQ(allocate(fromPool(pool, 2)), (Strings{"10.0.0.1", "10.0.0.4"}));
  EXPECT_EQ(leased(), (Strings{"10.0.0.1", "10.0.0.3", "10.0.0.4"}));

  wanted.addresses = {"10.0.0.5"};  // the last free address of a range
  EXPECT_EQ(allocate(wanted), Strings{"10.0.0.5"});
  EXPECT_EQ(allocate(fromPool(pool), Code::kNoFreeAddresses), Strings{}) << "pool full";
  EXPECT_STREQ(getErrorMessage(), "Can't allocate 1 IP address(es)");
}

// The usual allocation runs in one round trip with a transaction of its own; inside a
// caller's transaction it must leave commit and rollback to that caller.
TEST_F(LeasesTest, AnAllocationInsideACallersTransactionIsUndoneWithIt) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.5"});
  {
    KXBRdbmsTran tran;
    EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.1"});
    EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.2"});
  }  // rolled back
  EXPECT_EQ(leased(), Strings{});
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.1"}) << "the free range went back with the lease";
  EXPECT_EQ(leased(), Strings{"10.0.0.1"});
}

TEST_F(LeasesTest, SpillsIntoTheNextPoolAndAFailureLeavesNoLease) {
  const KXBGUID node = makeObject(1);
  makePool("first", {"10.0.0.1-10.0.0.2"}, {node});
  KXBAllocateIPParams byNode;
  byNode.objectIds = {node};
  byNode.count = 3;
  EXPECT_EQ(allocate(byNode, Code::kNoFreeAddresses).size(), 2u) << "records appended before the failure stay";
  EXPECT_STREQ(getErrorMessage(), "Can't allocate 1 IP address(es)");
  EXPECT_TRUE(leases().empty());

  const KXBGUID parent = makeObject(6);
  {
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(node);
    row.parent = guidToRDBMSGuid(parent);
    tran->Update(row);
    tran.commit();
  }
  makePool("second", {"10.0.1.1-10.0.1.9"}, {parent});
  EXPECT_EQ(allocate(byNode), (Strings{"10.0.0.1", "10.0.0.2", "10.0.1.1"}));

  KXBAllocateIPParams none;
  none.objectIds = {makeObject(1)};
  none.count = 4;
  allocate(none, Code::kNoFreeAddresses);
  EXPECT_STREQ(getErrorMessage(), "Can't allocate 4 IP address(es)");
}

// One address at a time without a named pool: the first candidate's lowest, then, once it
// is full, the next candidate's.
TEST_F(LeasesTest, OneAddressWithoutANamedPoolGoesOnToTheNextCandidateWhenTheFirstIsFull) {
  const KXBGUID a = makePool("a", {"10.0.0.1-10.0.0.2"});
  const KXBGUID b = makePool("b", {"10.0.1.1-10.0.1.2"});
  const std::string first = a < b ? "10.0.0." : "10.0.1.", second = a < b ? "10.0.1." : "10.0.0.";
  Strings all;
  for (int i = 0; i < 4; ++i) {
    const Strings one = allocate(KXBAllocateIPParams());
    ASSERT_EQ(one.size(), 1u) << i;
    all.push_back(one[0]);
  }
  EXPECT_EQ(all, (Strings{first + "1", first + "2", second + "1", second + "2"}));
  allocate(KXBAllocateIPParams(), Code::kNoFreeAddresses);
}

TEST_F(LeasesTest, RequestsAreCheckedBeforeAnyPoolIsLookedAt) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.9"});
  struct Case {
    int count;
    Strings addresses;
    long long leaseTime;
    int code;
  } cases[] = {
      {2, {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, 0, Code::kInvalidParameters},
      {-1, {}, 0, Code::kInvalidParameters},
      {Code::kMaxAllocationCount + 1, {}, 0, Code::kInvalidParameters},
      {1, {}, -5, Code::kInvalidParameters},
      {1, {}, Code::kMaxLeaseSeconds + 1, Code::kInvalidParameters},
      {1, {"10.0.0.x"}, 0, Code::kInvalidParameters},
      {3, {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, 0, 0},
  };
  for (const Case& c : cases) {
    KXBAllocateIPParams p = fromPool(pool, c.count);
    p.addresses = c.addresses;
    p.leaseTime = c.leaseTime;
    allocate(p, c.code);
  }
  EXPECT_EQ(leased().size(), 3u);
  KXBAllocateIPParams three = fromPool(pool);
  three.addresses = {"10.0.0.9", "10.0.0.7", "10.0.0.8"};
  EXPECT_EQ(allocate(three), Strings{"10.0.0.7"}) << "no count: the lowest of the wanted addresses";
}

TEST_F(LeasesTest, LeaseTimeComesFromTheRequestTheDefaultOrThirtySeconds) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.9"});
  KXBAllocateIPParams p = fromPool(pool);
  allocate(p);
  p.leaseTime = 120;
  allocate(p);
  KXBIPPoolMLocal configured(45, KXBAccessProviderSP());
  KXBIPPoolAllocationList list;
  ASSERT_EQ(configured.allocateIP(&list, fromPool(pool)), 0);
  ASSERT_EQ(configured.allocateIP(&list, p), 0);
  std::vector<long long> seconds;
  for (const auto& [ip, end] : leases()) seconds.push_back(end - now());
  EXPECT_EQ(seconds, (std::vector<long long>{30, 120, 45, 120}));
  EXPECT_EQ(KXBIPPoolMLocal(KXBAccessProviderSP()).defaultLeaseSeconds(), 30);
}

TEST_F(LeasesTest, LeasesEndByReleaseByTimeAndByConfiguration) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.9"});
  allocate(fromPool(pool, 3));
  EXPECT_EQ(local.releaseIP({"10.0.0.2"}), 0);
  EXPECT_EQ(local.releaseIP({"10.0.0.2"}), Code::kNoObject);
  EXPECT_EQ(std::string(getErrorMessage()), "can't release ip address :" + KXBIPv6("10.0.0.2").toString());
  EXPECT_EQ(local.releaseIP({}), 0);

  configure("10.0.0.3");
  EXPECT_EQ(usageOf(pool, false).free, 7u);  // the clean-up ran: .3 counts once
  EXPECT_EQ(leased(), Strings{"10.0.0.1"});

  Clock::advance(std::chrono::seconds(31));
  EXPECT_EQ(local.releaseIP({"10.0.0.1"}), Code::kNoObject) << "an expired lease is gone";
  EXPECT_EQ(leased(), Strings{"10.0.0.1"}) << "a failed release commits nothing, its clean-up neither";
  EXPECT_EQ(usageOf(pool, false).free, 8u);
  std::size_t ended = 0;
  EXPECT_EQ(ippool::sweepEndedLeases(100, [] { return true; }, ended), 0);
  EXPECT_EQ(ended, 1u);
  EXPECT_TRUE(leases().empty()) << "the sweep ended the row";
}

TEST_F(LeasesTest, CleanUpPairsTheHalvesOfOneConfiguredAddress) {
  // Configured: (low A, high 1) and (low B, high 2). A lease of (low A, high 2) shares a
  // half with each but is neither address.
  const KXBGUID pool = makePool("p", {"2001:db8:0:1::-2001:db8:0:2::ffff"});
  configure("2001:db8:0:1::a");
  configure("2001:db8:0:2::b");
  KXBAllocateIPParams p = fromPool(pool);
  p.addresses = {"2001:db8:0:2::a"};
  ASSERT_EQ(allocate(p), Strings{"2001:db8:0:2::a"});
  EXPECT_EQ(local.releaseIP({"2001:db8:0:2::a"}), 0) << "the lease survived the clean-up";
}

TEST_F(LeasesTest, AddressesWithAHalfAbove2To63AndRangesAcross2To64AreSeenAsUsed) {
  // The low halves of these addresses are >= 2^63: negative in the signed columns.
  const KXBGUID high = makePool("high", {"2001:db8::8000:0:0:0-2001:db8::8000:0:0:3"});
  configure("2001:db8::8000:0:0:0");
  EXPECT_EQ(allocate(fromPool(high, 2)), (Strings{"2001:db8::8000:0:0:1", "2001:db8::8000:0:0:2"}));
  EXPECT_EQ(allocate(fromPool(high)), Strings{"2001:db8::8000:0:0:3"});
  EXPECT_EQ(usageOf(high, false).free, 0u);

  // Low halves on both sides of 2^63: no signed interval holds them.
  const KXBGUID straddle = makePool("straddle", {"2001:db8:0:9:7fff:ffff:ffff:fffe-2001:db8:0:9:8000::1"});
  configure("2001:db8:0:9:8000::");
  EXPECT_EQ(allocate(fromPool(straddle, 3)),
            (Strings{"2001:db8:0:9:7fff:ffff:ffff:fffe", "2001:db8:0:9:7fff:ffff:ffff:ffff", "2001:db8:0:9:8000::1"}));

  // A range across a 2^64 boundary: used addresses on both sides count, none beyond.
  const KXBGUID across = makePool("across", {"2001:db8:0:4:ffff:ffff:ffff:fffe-2001:db8:0:5::1"});
  configure("2001:db8:0:4:ffff:ffff:ffff:fffe");
  configure("2001:db8:0:5::1");
  configure("2001:db8:0:5::2");  // outside the range
  configure("2001:db8:0:6::");   // outside, same low half as an address inside
  const KXBIPPoolUsage usage = usageOf(across, true);
  EXPECT_EQ(usage.total, 4u);
  EXPECT_EQ(usage.free, 2u);
  EXPECT_EQ(usage.items.size(), 2u);
  EXPECT_EQ(allocate(fromPool(across, 2)), (Strings{"2001:db8:0:4:ffff:ffff:ffff:ffff", "2001:db8:0:5::"}));
}

TEST_F(LeasesTest, APoolEndingAtTheLastAddressIsWalkedOnceAndNeverLeft) {
  const KXBGUID top = makePool("top", {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"});
  makePool("zero", {"::-::"});
  EXPECT_EQ(allocate(fromPool(top, 3), Code::kNoFreeAddresses),
            (Strings{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}));
  EXPECT_EQ(allocate(fromPool(top, 2)).size(), 2u);
  EXPECT_EQ(usageOf(top, false).free, 0u);
}

TEST_F(LeasesTest, UsageCountsEachUsedAddressOnceAndBigPoolsWithoutOverflow) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.10"});
  configure("10.0.0.4");
  configure("10.0.0.6");
  configure("10.0.0.6");  // on a second device: still one address
  KXBAllocateIPParams p = fromPool(pool);
  p.addresses = {"10.0.0.8"};
  allocate(p);
  Clock::advance(std::chrono::seconds(10));
  KXBIPPoolUsage usage = usageOf(pool, true);
  EXPECT_EQ(usage.total, 10u);
  EXPECT_EQ(usage.free, 7u);
  ASSERT_EQ(usage.items.size(), 3u);
  EXPECT_EQ(usage.items[0].address, KXBIPv6("10.0.0.4"));
  EXPECT_EQ(usage.items[0].secondsLeft, 0);
  EXPECT_EQ(usage.items[2].address, KXBIPv6("10.0.0.8"));
  EXPECT_EQ(usage.items[2].secondsLeft, 20);
  EXPECT_TRUE(usageOf(pool, false).items.empty());

  const KXBGUID big = makePool("big", {"2001:db8:1::-2001:db8:1:0:7fff:ffff:ffff:ffff"});  // a /65
  EXPECT_EQ(usageOf(big, false).total, AddressCount(1) << 63);
  const KXBGUID huge = makePool("huge", {"2001:db8:0:2::-2001:db8:0:3:ffff:ffff:ffff:ffff"});  // two /64
  EXPECT_EQ(usageOf(huge, false).free, AddressCount(1) << 65);
  EXPECT_EQ(usageOf(KXBGUID(3, 3), true), (KXBIPPoolUsage{KXBGUID(3, 3), 0, 0, {}}));

  KXBIPPoolUsageList all;
  ASSERT_EQ(local.getIPPoolUsage(&all, {}, KXBIPRange(), false), 0);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.id < b.id; }));
}

TEST_F(LeasesTest, TheAllocationHintNeverHidesAFreedAddress) {
  const KXBGUID pool = makePool("p", {"10.0.0.10-10.0.0.30"});
  configure("10.0.0.11");
  ASSERT_EQ(allocate(fromPool(pool, 3)), (Strings{"10.0.0.10", "10.0.0.12", "10.0.0.13"}));

  // Released below the hint: the next allocation takes it.
  ASSERT_EQ(local.releaseIP({"10.0.0.12"}), 0);
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.12"});

  // Expired below the hint.
  KXBAllocateIPParams longer = fromPool(pool, 2);
  longer.leaseTime = 600;
  EXPECT_EQ(allocate(longer), (Strings{"10.0.0.14", "10.0.0.15"}));
  Clock::advance(std::chrono::seconds(31));  // .10, .12 and .13 end; .14 and .15 stay
  EXPECT_EQ(allocate(fromPool(pool, 4)), (Strings{"10.0.0.10", "10.0.0.12", "10.0.0.13", "10.0.0.16"}));

  // A configured address below the hint goes away with its environment's device.
  {
    KXBRdbmsTran tran;
    IPAddress row;
    ASDeleter(*tran, row).Where(row.Attr(row.address) == std::string("10.0.0.11")).Execute();
    tran.commit();
  }
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.11"});

  // A leased address below the hint gets configured: it stays used.
  configure("10.0.0.13");
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.17"});

  // A lease of another pool ends below this pool's hint: the hint stays where it is, and
  // what ends in this pool still comes first.
  const KXBGUID low = makePool("low", {"10.0.0.3-10.0.0.4"});
  ASSERT_EQ(allocate(fromPool(low)), Strings{"10.0.0.3"});
  ASSERT_EQ(local.releaseIP({"10.0.0.3"}), 0);
  ASSERT_EQ(local.releaseIP({"10.0.0.15"}), 0);
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.15"});

  // A new range below the hint.
  ASSERT_EQ(local.addIPPoolRange(pool, testing::rangesOf({"10.0.0.1-10.0.0.2"})), 0);
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.1"});
}

TEST_F(LeasesTest, AllocationWalksPastLongLeasedRunsWindowByWindow) {
  const KXBGUID pool = makePool("p", {"10.0.0.0-10.0.3.255", "10.1.0.0-10.1.0.255"});
  leaseRun("10.0.0.0", 1000);
  EXPECT_EQ(allocate(fromPool(pool, 2)), (Strings{"10.0.3.232", "10.0.3.233"}));
  EXPECT_EQ(allocate(fromPool(pool, 23)).back(), "10.1.0.0") << "22 left in the first range, then the next";
  EXPECT_EQ(allocate(fromPool(pool)), Strings{"10.1.0.1"});
}

// Two ranges far apart: the first one full, the next allocation comes from the second at
// once, both when the walk reaches the end of the first range and from the hint it left.
TEST_F(LeasesTest, AllocationStepsOverTheSpaceBetweenRanges) {
  const KXBGUID pool = makePool("far", {"2001:db8::-2001:db8::ff", "fd00::-fd00::ff"});
  leaseRun("2001:db8::", 254);
  EXPECT_TRUE(returnsWithin(
      [&] {
        EXPECT_EQ(allocate(fromPool(pool, 2)), (Strings{"2001:db8::fe", "2001:db8::ff"}));
        EXPECT_EQ(hintOf(pool), KXBIPv6Math(KXBIPv6("fd00::"))) << "the hint skips the space of no range";
        EXPECT_EQ(allocate(fromPool(pool, 2)), (Strings{"fd00::", "fd00::1"}));
      },
      std::chrono::seconds(50)));

  const KXBGUID other = makePool("other", {"2001:db8:1::-2001:db8:1::ff", "fd00:1::-fd00:1::ff"});
  leaseRun("2001:db8:1::", 256);
  EXPECT_TRUE(returnsWithin([&] { EXPECT_EQ(allocate(fromPool(other)), Strings{"fd00:1::"}); },
                            std::chrono::seconds(50)));
}

TEST_F(LeasesTest, ParallelAllocationsNeverLeaseAnAddressTwice) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.200"});
  const KXBRdbmsSettings settings = db.settings();
  std::vector<std::thread> threads;
  std::mutex mutex;
  Strings all;
  std::atomic<int> failures{0};
  for (int t = 0; t < 64; ++t) {
    threads.emplace_back([&] {
      KXBIPPoolMLocal mine(0, KXBAccessProviderSP());
      KXBIPPoolAllocationList list;
      if (mine.allocateIP(&list, fromPool(pool, 2)) != 0) ++failures;
      std::lock_guard<std::mutex> lock(mutex);
      for (const auto& a : list) all.push_back(a.address);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(all.size(), 128u);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 128u);
  EXPECT_EQ(leases().size(), 128u);
}

// An explicit pool that is missing or disabled is refused whichever way the allocation
// loads it: before its first allocation, after one (the pool then has a hint), and when
// wanted addresses are given; nothing is leased.
TEST_F(LeasesTest, AnExplicitPoolThatIsMissingOrDisabledIsRefused) {
  const KXBGUID fresh = makePool("fresh", {"10.0.0.1-10.0.0.9"}, {}, true);
  const KXBGUID used = makePool("used", {"10.0.1.1-10.0.1.9"});
  ASSERT_EQ(allocate(fromPool(used)), Strings{"10.0.1.1"});
  KXBIPPool off;  // ranges left unspecified: the stored ranges and the hint stay
  off.id = used;
  off.name = "used";
  off.disabled = true;
  ASSERT_EQ(local.setIPPool(off), 0) << getErrorMessage();
  struct Case {
    KXBGUID pool;
    Strings addresses;
    int code;
  } cases[] = {
      {fresh, {}, Code::kPoolDisabled},
      {fresh, {"10.0.0.2"}, Code::kPoolDisabled},
      {used, {}, Code::kPoolDisabled},
      {used, {"10.0.1.2"}, Code::kPoolDisabled},
      {KXBGUID(3, 3), {}, Code::kNoPool},
      {KXBGUID(3, 3), {"10.0.0.2"}, Code::kNoPool},
  };
  for (const Case& c : cases) {
    KXBAllocateIPParams p = fromPool(c.pool);
    p.addresses = c.addresses;
    EXPECT_TRUE(allocate(p, c.code).empty()) << c.pool.toString();
  }
  EXPECT_EQ(leased(), Strings{"10.0.1.1"});
}

// Ended leases are their own pool's: an allocation from another pool leaves them (its
// work does not grow with what other pools hold), and they block nothing meanwhile: the
// owner's usage does not count them, a release of one fails, and the owner's next
// allocation hands their addresses out again, lowest first.
TEST_F(LeasesTest, EndedLeasesAreLeftToTheirOwnPool) {
  const KXBGUID a = makePool("a", {"10.0.0.1-10.0.0.10"});
  const KXBGUID b = makePool("b", {"10.0.1.1-10.0.1.10"});
  KXBAllocateIPParams shortLease = fromPool(b, 2);
  shortLease.leaseTime = 10;
  KXBIPPoolAllocationList list;
  ASSERT_EQ(local.allocateIP(&list, shortLease), 0) << getErrorMessage();
  Clock::advance(std::chrono::seconds(11));

  list.clear();
  ASSERT_EQ(local.allocateIP(&list, fromPool(a, 2)), 0) << getErrorMessage();
  ASSERT_EQ(list.size(), 2u) << "the general way appends once";
  EXPECT_EQ(list[0].address, "10.0.0.1");
  EXPECT_EQ(leased(), (Strings{"10.0.0.1", "10.0.0.2", "10.0.1.1", "10.0.1.2"})) << "b's ended leases are b's";
  EXPECT_EQ(local.releaseIP({"10.0.1.2"}), Code::kNoObject) << "an ended lease is gone all the same";
  EXPECT_EQ(usageOf(b, false).free, 10u);
  list.clear();
  ASSERT_EQ(local.allocateIP(&list, fromPool(b)), 0) << getErrorMessage();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].address, "10.0.1.1") << "the lowest ended lease's address comes first";
  EXPECT_EQ(leased(), (Strings{"10.0.0.1", "10.0.0.2", "10.0.1.1", "10.0.1.2"})) << "its row was taken over";
  std::size_t ended = 0;
  EXPECT_EQ(ippool::sweepEndedLeases(100, [] { return true; }, ended), 0);
  EXPECT_EQ(ended, 1u);
  EXPECT_EQ(leased(), (Strings{"10.0.0.1", "10.0.0.2", "10.0.1.1"})) << "the sweep ended the one nobody took";
  list.clear();
  ASSERT_EQ(local.allocateIP(&list, fromPool(b)), 0) << getErrorMessage();
  EXPECT_EQ(list.at(0).address, "10.0.1.2") << "and gave its address back to the pool's free ranges";
}

// An ended lease's address is free again, and the lowest one is handed out first wherever
// the ended leases lie among the live ones: a few of them, many at the bottom, many above
// many live ones, and on both sides of 2^63 in the low half (the signed columns' order is
// not the addresses'). Both ways of allocating: one address, then two.
TEST_F(LeasesTest, TheLowestEndedLeaseComesFirstWhereverTheEndedOnesLie) {
  struct Run {
    int count;
    bool ends;  // a 10-second lease, ended once the clock has moved
  };
  struct Case {
    const char* name;
    const char* range;
    std::vector<Run> runs;  // taken in turn from the bottom of the range
    Strings expected;       // one address, then two
  };
  const std::vector<Case> cases = {
      {"a few ended above live ones", "10.0.0.1-10.0.3.254", {{300, false}, {10, true}},
       {"10.0.1.45", "10.0.1.46", "10.0.1.47"}},
      {"many ended below live ones", "10.1.0.1-10.1.3.254", {{300, true}, {100, false}},
       {"10.1.0.1", "10.1.0.2", "10.1.0.3"}},
      {"many ended above many live ones", "10.2.0.1-10.2.3.254", {{300, false}, {300, true}},
       {"10.2.1.45", "10.2.1.46", "10.2.1.47"}},
      {"ended on both sides of 2^63", "2001:db8::7fff:ffff:ffff:ff00-2001:db8::8000:0:0:ff",
       {{250, false}, {6, true}, {10, true}, {246, false}},
       {"2001:db8::7fff:ffff:ffff:fffa", "2001:db8::7fff:ffff:ffff:fffb", "2001:db8::7fff:ffff:ffff:fffc"}},
  };
  struct Made {
    const Case* c;
    KXBGUID pool;
  };
  std::vector<Made> made;
  for (const Case& c : cases) {
    const KXBGUID pool = makePool(c.name, {c.range});
    for (const Run& run : c.runs) {
      KXBAllocateIPParams p = fromPool(pool, run.count);
      p.leaseTime = run.ends ? 10 : 3600;
      ASSERT_EQ(allocate(p).size(), static_cast<std::size_t>(run.count)) << c.name;
    }
    made.push_back({&c, pool});
  }
  Clock::advance(std::chrono::seconds(11));
  for (const Made& m : made) {
    Strings got = allocate(fromPool(m.pool));
    const Strings two = allocate(fromPool(m.pool, 2));
    got.insert(got.end(), two.begin(), two.end());
    EXPECT_EQ(got, m.c->expected) << m.c->name;
  }
}

// Leases a pool leaves behind (destroyed, or its range moved elsewhere) keep blocking their
// addresses in the pool that takes the range over, until they end: then that pool hands
// them out again, lowest first, although they name the pool they were taken from.
TEST_F(LeasesTest, LeasesOfARangeThatChangedPoolsBlockUntilTheyEndThenComeFree) {
  KXBAllocateIPParams shortLease;
  shortLease.leaseTime = 10;
  shortLease.count = 2;
  shortLease.poolId = makePool("a", {"10.0.0.1-10.0.0.5"});
  ASSERT_EQ(allocate(shortLease), (Strings{"10.0.0.1", "10.0.0.2"}));
  ASSERT_EQ(local.destroyIPPool({shortLease.poolId}), 0) << getErrorMessage();
  const KXBGUID again = makePool("again", {"10.0.0.1-10.0.0.5"});
  shortLease.poolId = makePool("b", {"10.0.1.1-10.0.1.5"});
  ASSERT_EQ(allocate(shortLease), (Strings{"10.0.1.1", "10.0.1.2"}));
  const KXBGUID target = makePool("target", {"10.0.2.1-10.0.2.5"});
  ASSERT_EQ(local.sliceIPPoolRange(shortLease.poolId, target, testing::rangesOf({"10.0.1.1-10.0.1.5"})), 0)
      << getErrorMessage();

  EXPECT_EQ(allocate(fromPool(again)), Strings{"10.0.0.3"});
  EXPECT_EQ(allocate(fromPool(target)), Strings{"10.0.1.3"});
  Clock::advance(std::chrono::seconds(11));
  EXPECT_EQ(allocate(fromPool(again, 2)), (Strings{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(allocate(fromPool(target, 2)), (Strings{"10.0.1.1", "10.0.1.2"}));
  EXPECT_EQ(usageOf(target, false).free, 7u);  // 10 addresses, 3 leased
}

// One address from a named pool is one call of the database whenever nothing in the pool
// is due for settling: with live leases below, over an ended lease (taken over), past a
// configured address a free row still holds. A noted address sends it the general way.
TEST_F(LeasesTest, OneAddressIsOneCallUnlessThePoolHasSomethingToSettle) {
  struct Case {
    const char* name;
    const char* range;
    std::function<void(const KXBGUID&)> before;
    bool atOnce;
    const char* address;  // leased at once
  };
  const std::vector<Case> cases = {
      {"nothing due", "10.0.0.1-10.0.0.9", [](const KXBGUID&) {}, true, "10.0.0.1"},
      {"a live lease below", "10.0.1.1-10.0.1.9", [&](const KXBGUID& p) { allocate(fromPool(p)); }, true,
       "10.0.1.2"},
      {"an ended lease lowest", "10.0.2.1-10.0.2.9",
       [&](const KXBGUID& p) {
         KXBAllocateIPParams shortLease = fromPool(p);
         shortLease.leaseTime = 5;
         allocate(shortLease);
       },
       true, "10.0.2.1"},
      {"an address noted", "10.0.3.1-10.0.3.9", [&](const KXBGUID&) { configure("10.0.3.1"); }, false, nullptr},
      {"a configured address its free row holds", "10.0.4.1-10.0.4.9",
       [&](const KXBGUID& p) {
         configure("10.0.4.1");
         usageOf(p, false);  // settles the note, leaving the address inside the row
       },
       true, "10.0.4.2"},
  };
  std::vector<KXBGUID> pools;
  for (const Case& c : cases) {
    pools.push_back(makePool(c.name, {c.range}));
    c.before(pools.back());
  }
  Clock::advance(std::chrono::seconds(6));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    KXBIPPoolAllocationList list;
    EXPECT_EQ(ippool::leaseLowestAtOnce(pools[i], 30, list), cases[i].atOnce) << cases[i].name;
    if (cases[i].atOnce) {
      EXPECT_EQ(list.at(0).address, cases[i].address) << cases[i].name;
    }
  }
}

// The sweep ends what nobody took over: a pool's own ended leases (their addresses free
// again), those of a destroyed pool whose range nobody holds, and those a pool that took
// the range over makes its own first; live leases stay. It keeps to its budget and stops
// when told.
TEST_F(LeasesTest, TheSweepEndsEveryEndedLeaseNobodyTookAndGivesItsAddressBack) {
  const auto sweep = [](std::size_t budget, bool go = true) {
    std::size_t ended = 0;
    EXPECT_EQ(ippool::sweepEndedLeases(budget, [go] { return go; }, ended), 0) << getErrorMessage();
    return ended;
  };
  KXBAllocateIPParams shortLease;
  shortLease.leaseTime = 10;
  shortLease.count = 3;
  const KXBGUID own = makePool("own", {"10.0.0.1-10.0.0.9"});
  shortLease.poolId = own;
  ASSERT_EQ(allocate(shortLease).size(), 3u);
  ASSERT_EQ(allocate(fromPool(own)), Strings{"10.0.0.4"});  // lives on
  const KXBGUID gone = makePool("gone", {"10.0.1.1-10.0.1.9"});
  shortLease.poolId = gone;
  ASSERT_EQ(allocate(shortLease).size(), 3u);
  shortLease.poolId = makePool("moved", {"10.0.2.1-10.0.2.9"});
  ASSERT_EQ(allocate(shortLease).size(), 3u);
  ASSERT_EQ(local.destroyIPPool({gone, shortLease.poolId}), 0) << getErrorMessage();
  const KXBGUID heir = makePool("heir", {"10.0.2.1-10.0.2.9"});
  ASSERT_EQ(leased().size(), 10u);

  EXPECT_EQ(sweep(100), 0u) << "nothing has ended yet";
  Clock::advance(std::chrono::seconds(11));
  EXPECT_EQ(sweep(100, false), 0u) << "told to stop before it began";
  EXPECT_EQ(sweep(2), 2u) << "its budget";
  EXPECT_EQ(sweep(100), 7u);
  EXPECT_EQ(leased(), Strings{"10.0.0.4"});
  EXPECT_EQ(allocate(fromPool(own, 2)), (Strings{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(allocate(fromPool(heir, 2)), (Strings{"10.0.2.1", "10.0.2.2"}));
}

// The sweep runs every second: it finds the pools with something to end by a probe or two
// of the lease index each, however many live leases a pool holds.
TEST_F(LeasesTest, ASweepLooksAtAPoolOfLiveLeasesThroughAFewIndexEntries) {
  constexpr long long kLive = 20000;
  const KXBGUID big = makePool("big", {"10.1.0.1-10.1.78.32"});  // 20,000 addresses, all leased
  {
    KXBRdbmsTran tran;
    const ASGuid id(guidToRDBMSGuid(big));
    const ASInt64 first(0x0A010001LL);
    const ASTime until(static_cast<std::time_t>(now() + 3600));
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT ? + seq, ?, 0, ? FROM seq_0_to_" +
                      std::to_string(kLive - 1),
                  {first, until, id});
    tran->Execute("DELETE FROM IPPoolFree WHERE pool = ?", {id});
    tran.commit();
  }
  KXBAllocateIPParams shortLease = fromPool(makePool("small", {"10.0.0.1-10.0.0.9"}), 3);
  shortLease.leaseTime = 10;
  ASSERT_EQ(allocate(shortLease).size(), 3u);
  Clock::advance(std::chrono::seconds(11));

  KXBRdbmsTran tran;  // the sweep's statements run on this connection, which counts their reads
  const auto indexEntriesRead = [&] {
    ASInt64 read;
    ASCursor cursor(*tran, "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                           "WHERE VARIABLE_NAME = 'HANDLER_READ_NEXT'", {}, {&read});
    return cursor.Fetch() ? static_cast<long long>(read.Get()) : -1;
  };
  const long long before = indexEntriesRead();
  std::size_t ended = 0;
  ASSERT_EQ(ippool::sweepEndedLeases(100, [] { return true; }, ended), 0) << getErrorMessage();
  EXPECT_EQ(ended, 3u);
  EXPECT_LT(indexEntriesRead() - before, kLive / 10);
}

// The sweep ends a pool's leases a small batch at a time, each in a transaction of its own
// that holds the pool: when it comes to a lease another connection holds, the leases it
// ended before are given back already, but for the few of the batch it is in, and an
// allocation waiting for the pool would wait for that batch only. Once the lease is let
// go, the sweep ends the rest.
TEST_F(LeasesTest, TheSweepHoldsAPoolForOneSmallBatchAtATime) {
  constexpr long long kEnded = 3000, kHeld = 1500, kMostABatch = 250;
  const KXBGUID pool = makePool("swept", {"10.1.0.1-10.1.31.254"});
  const ASGuid id(guidToRDBMSGuid(pool));
  const ASInt64 first(0x0A010001LL);
  {
    KXBRdbmsTran tran;
    const ASInt64 all(kEnded);
    const ASTime ended(static_cast<std::time_t>(now() - 1));
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT ? + seq, ?, 0, ? FROM seq_0_to_" +
                      std::to_string(kEnded - 1),
                  {first, ended, id});
    tran->Execute("UPDATE IPPoolFree SET startLow = ? + ?, startKey = UNHEX(CONCAT(LPAD('0', 16, '0'), "
                  "LPAD(HEX(? + ?), 16, '0'))) WHERE pool = ?",
                  {first, all, first, all, id});
    tran.commit();
  }
  std::future<std::size_t> sweep;
  {
    // Reads what others committed, as it is now.
    KXBRdbmsTran holder(KXBRdbmsTran::Isolation::ReadCommitted);
    const ASInt64 held(0x0A010001LL + kHeld);
    holder->Execute("SELECT ipLow FROM IPPoolTempLease WHERE ipHigh = 0 AND ipLow = ? FOR UPDATE", {held});
    sweep = std::async(std::launch::async, [&] {
      std::size_t ended = 0;
      EXPECT_EQ(ippool::sweepEndedLeases(kEnded, [] { return true; }, ended), 0) << getErrorMessage();
      return ended;
    });
    // Until the sweep waits for the held lease (or has ended, which is a failure below). The
    // server refreshes its transaction list only when nobody read it for 100 ms.
    const ASVStr database(db.settings().database);
    const auto waiting = [&] {
      ASInt64 count;
      ASCursor cursor(*holder,
                      "SELECT COUNT(*) FROM information_schema.INNODB_TRX t JOIN information_schema.PROCESSLIST p "
                      "ON p.ID = t.trx_mysql_thread_id WHERE t.trx_state = 'LOCK WAIT' AND p.DB = ?",
                      {&database}, {&count});
      return cursor.Fetch() && count.Get() > 0;
    };
    while (sweep.wait_for(std::chrono::milliseconds(150)) != std::future_status::ready && !waiting()) {
    }
    ASInt64 left;
    ASCursor cursor(*holder, "SELECT COUNT(*) FROM IPPoolTempLease WHERE pool = ?", {&id}, {&left});
    ASSERT_TRUE(cursor.Fetch());
    EXPECT_LE(left.Get(), kEnded - kHeld + kMostABatch)
        << "leases below the held one that the sweep's transaction holds with the pool";
  }  // let go
  EXPECT_EQ(sweep.get(), static_cast<std::size_t>(kEnded));
  EXPECT_EQ(leased(), Strings{});
}

// An allocation finds its pool's lowest ended lease through a few index entries wherever
// the ended leases lie: thousands of them above hundreds of live ones, ended together or
// over many seconds, or above a free address that comes first. The address given is the
// lowest ended one (or the free one below it), by the one-call way and by the general way.
TEST_F(LeasesTest, TheLowestEndedLeaseIsFoundThroughAFewIndexEntriesWhereverTheEndedOnesLie) {
  struct Layout {
    const char* name;
    int live;        // leases from the range's first address up
    int ended;       // leases above them, ended a second ago and in the seconds before
    int seconds;     // how many seconds they ended in
    bool freeFirst;  // the lowest live lease released
    std::vector<int> expected;  // offsets from the first address: one address, then two
  };
  const std::vector<Layout> layouts = {
      {"4,000 ended above 1,000 live, in one second", 1000, 4000, 1, false, {1000, 1001, 1002}},
      {"700 ended above 600 live", 600, 700, 1, false, {600, 601, 602}},
      {"4,000 ended above 1,000 live, over 20 seconds", 1000, 4000, 20, false, {1000, 1001, 1002}},
      {"a free address below 4,000 ended above 1,000 live", 1000, 4000, 1, true, {0, 1000, 1001}},
  };
  // The address at offset n of the range 10.i.0.1 up.
  const auto address = [](std::size_t i, int n) {
    return "10." + std::to_string(i) + "." + std::to_string((n + 1) / 256) + "." + std::to_string((n + 1) % 256);
  };
  std::vector<KXBGUID> pools;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const Layout& l = layouts[i];
    const std::string range = address(i, 0) + "-10." + std::to_string(i) + ".31.254";
    pools.push_back(makePool(l.name, {range.c_str()}));
    KXBRdbmsTran tran;
    const ASGuid id(guidToRDBMSGuid(pools.back()));
    const ASInt64 first(static_cast<long long>(IPv6Format::Numeric{KXBIPv6(address(i, 0))}.low()));
    const ASInt64 live(l.live), seconds(l.seconds), all(l.live + l.ended);
    const ASTime until(static_cast<std::time_t>(now() + 3600)), ended(static_cast<std::time_t>(now() - 1));
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT ? + seq, IF(seq < ?, ?, "
                  "? - INTERVAL (seq % ?) SECOND), 0, ? FROM seq_0_to_" + std::to_string(l.live + l.ended - 1),
                  {first, live, until, ended, seconds, id});
    tran->Execute("UPDATE IPPoolFree SET startLow = ? + ?, startKey = UNHEX(CONCAT(LPAD('0', 16, '0'), "
                  "LPAD(HEX(? + ?), 16, '0'))) WHERE pool = ?",
                  {first, all, first, all, id});
    tran.commit();
    if (l.freeFirst) {
      ASSERT_EQ(local.releaseIP({address(i, 0)}), 0) << getErrorMessage();
    }
  }

  KXBRdbmsTran tran;  // the allocations run on this connection, which counts their reads
  const auto indexEntriesRead = [&] {
    ASInt64 read;
    ASCursor cursor(*tran, "SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS "
                           "WHERE VARIABLE_NAME IN ('HANDLER_READ_NEXT', 'HANDLER_READ_PREV')", {}, {&read});
    return cursor.Fetch() ? static_cast<long long>(read.Get()) : -1;
  };
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const Layout& l = layouts[i];
    Strings expected;
    for (const int n : l.expected) expected.push_back(address(i, n));
    const long long before = indexEntriesRead();
    Strings got = allocate(fromPool(pools[i]));
    const long long oneCall = indexEntriesRead() - before;
    const Strings two = allocate(fromPool(pools[i], 2));
    const long long generalWay = indexEntriesRead() - before - oneCall;
    got.insert(got.end(), two.begin(), two.end());
    EXPECT_EQ(got, expected) << l.name;
    EXPECT_LT(oneCall, 100) << l.name << ": index entries read by one address";
    EXPECT_LT(generalWay, 100) << l.name << ": index entries read by two addresses";
  }
}

// A pool held by another request longer than the database waits for a lock: the
// allocation answers the code of a database failure, saying that the pool was busy and
// the request may be tried again, on the one-call way and on the general way alike.
TEST_F(LeasesTest, ALockWaitThatRunsOutAnswersTheDatabaseFailureCodeSayingThePoolWasBusy) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.9"});
  std::promise<void> locked, done;
  std::thread holder([&] {
    KXBRdbmsTran tran;
    ippool::lockPool(tran, pool);
    locked.set_value();
    done.get_future().wait();
  });
  locked.get_future().wait();
  {
    KXBRdbmsTran caller;  // its connection gives up on a lock after one second
    caller->Execute("SET SESSION innodb_lock_wait_timeout = 1");
    for (const KXBAllocateIPParams& params : {fromPool(pool), fromPool(pool, 2)}) {
      KXBIPPoolAllocationList list;
      EXPECT_EQ(local.allocateIP(&list, params), Code::kInternal);
      EXPECT_NE(std::string(getErrorMessage()).find("busy"), std::string::npos) << getErrorMessage();
      EXPECT_NE(std::string(getErrorMessage()).find("may be tried again"), std::string::npos) << getErrorMessage();
    }
    caller->Execute("SET SESSION innodb_lock_wait_timeout = DEFAULT");
  }
  done.set_value();
  holder.join();
}

// findIPPool, kept for callers outside the library: the request's pool, or 10302.
TEST_F(LeasesTest, FindIPPoolGivesTheNamedPoolOrRefusesAutomaticBinding) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.9"});
  KXBRdbmsTran tran;
  KXBGUID found;
  KXBIPPoolMLocal::findIPPool(tran, found, fromPool(pool));
  EXPECT_EQ(found, pool);
  try {
    KXBIPPoolMLocal::findIPPool(tran, found, KXBAllocateIPParams());
    ADD_FAILURE() << "no pool named, none found";
  } catch (const KXBException& e) {
    EXPECT_EQ(e.code(), Code::kNotImplemented);
    EXPECT_EQ(std::string(e.what()), "automatic pool binding");
  }
}

// Allocations from one pool, from two pools, by no pool at all, releases and usage queries
// at once, some of them finding ended leases to clean up: each address is leased once, and
// nothing fails (a deadlock would).
TEST_F(LeasesTest, ParallelAllocationsInOneAndInTwoPoolsBesideReleasesNeitherDoubleLeaseNorDeadlock) {
  const KXBGUID a = makePool("a", {"10.0.0.1-10.0.0.200"});
  const KXBGUID b = makePool("b", {"10.0.1.1-10.0.1.200"});
  KXBAllocateIPParams shortLease = fromPool(b, 5);
  shortLease.leaseTime = 10;
  KXBIPPoolAllocationList ended;
  ASSERT_EQ(local.allocateIP(&ended, shortLease), 0) << getErrorMessage();
  Clock::advance(std::chrono::seconds(11));

  std::vector<std::thread> threads;
  std::mutex mutex;
  Strings all;
  std::atomic<int> failures{0};
  auto allocate = [&](const KXBAllocateIPParams& params, bool release) {
    KXBIPPoolMLocal mine(0, KXBAccessProviderSP());
    KXBIPPoolAllocationList list;
    if (mine.allocateIP(&list, params) != 0) ++failures;
    if (release) {
      Strings texts;
      for (const auto& x : list) texts.push_back(x.address);
      if (mine.releaseIP(texts) != 0) ++failures;
      return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& x : list) all.push_back(x.address);
  };
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) allocate(fromPool(a, 1), false);
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) allocate(fromPool(b, 1), false);
    });
  }
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] { allocate(KXBAllocateIPParams(), false); });  // every unbound pool a candidate
    threads.emplace_back([&] { allocate(fromPool(a, 1), true); });
    threads.emplace_back([&] {
      KXBIPPoolMLocal mine(0, KXBAccessProviderSP());
      KXBIPPoolUsageList usage;
      if (mine.getIPPoolUsage(&usage, {a, b}, KXBIPRange(), false) != 0) ++failures;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0) << getErrorMessage();
  EXPECT_EQ(all.size(), 100u);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 100u);
  const std::vector<std::pair<std::string, long long>> rows = leases();
  EXPECT_EQ(rows.size(), 100u);
  const long long now = Clock::clock::to_time_t(Clock::now());
  for (const auto& [ip, end] : rows) EXPECT_GT(end, now) << ip << ": an ended lease survived";
}

// A release and a usage query of one pool go on while another pool is held by an
// allocation that has not ended: they lock only the pools they touch.
TEST_F(LeasesTest, AReleaseAndAUsageQueryWaitForNoOtherPool) {
  const KXBGUID a = makePool("a", {"10.0.0.1-10.0.0.9"});
  const KXBGUID b = makePool("b", {"10.0.1.1-10.0.1.9"});
  ASSERT_EQ(allocate(fromPool(a, 2)), (Strings{"10.0.0.1", "10.0.0.2"}));
  std::future<void> done;
  {
    KXBRdbmsTran holder;  // an allocation from b in flight
    ASSERT_TRUE(ippool::lockPool(holder, b).has_value());
    done = std::async(std::launch::async, [&] {
      KXBIPPoolMLocal mine(0, KXBAccessProviderSP());
      EXPECT_EQ(mine.releaseIP({"10.0.0.1"}), 0) << getErrorMessage();
      KXBIPPoolUsageList usage;
      EXPECT_EQ(mine.getIPPoolUsage(&usage, {a}, KXBIPRange(), false), 0) << getErrorMessage();
      ASSERT_EQ(usage.size(), 1u);
      EXPECT_EQ(usage[0].free, 8u);
    });
    // A release or usage query that waited for pool b would fail once the database gives
    // up on the lock (50 s); the wait only keeps a broken library from holding the test.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(90)), std::future_status::ready) << "waited for pool b";
  }  // rolled back: a release that waits after all ends now
  done.get();
  EXPECT_EQ(allocate(fromPool(a)), Strings{"10.0.0.1"});
}


// An address is noted for the pool its range belonged to when it was noted. When the range
// has moved to another pool meanwhile, the old pool's next holder hands the note on, so
// that the address comes free in the pool that holds it now.
TEST_F(LeasesTest, ANoteForAPoolThatLostTheRangeIsHandedOn) {
  const KXBGUID a = makePool("a", {"10.0.0.1-10.0.0.3"});
  const KXBGUID b = makePool("b", {"10.0.1.1-10.0.1.3"});
  configure("10.0.1.1");
  ASSERT_EQ(allocate(fromPool(b)), Strings{"10.0.1.2"});
  {
    KXBRdbmsTran tran;
    IPAddress row;
    ASDeleter(*tran, row).Where(row.Attr(row.address) == std::string("10.0.1.1")).Execute();
    const ASGuid old(guidToRDBMSGuid(a));
    ASSERT_EQ(tran->Execute("UPDATE IPPoolAddressChange SET pool = ?", {old}), 1u);  // noted for a
    tran.commit();
  }
  ASSERT_EQ(allocate(fromPool(a)), Strings{"10.0.0.1"});
  EXPECT_EQ(allocate(fromPool(b)), Strings{"10.0.1.1"});
}

// An allocation from a named pool holds the pool's lock and has read its ranges when the
// pool's ranges are deleted: the deletion waits for the allocation, so the hint the
// allocation leaves goes with the ranges instead of outliving them.
TEST_F(LeasesTest, ARangeDeletionWaitsForAnAllocationThatReadTheOldRanges) {
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.3", "10.0.1.1-10.0.1.3"});
  ASSERT_EQ(allocate(fromPool(pool)), Strings{"10.0.0.1"});  // the pool has a hint now
  std::promise<int> deleted;
  std::future<int> deletion = deleted.get_future();
  std::thread deleter;
  struct JoinAtEnd {  // after the allocation ended, whichever way the test leaves
    std::thread& thread;
    ~JoinAtEnd() {
      if (thread.joinable()) thread.join();
    }
  } joinAtEnd{deleter};
  KXBIPPoolAllocationList list;
  {
    KXBRdbmsTran allocation;  // rolled back, so the deleter can end, should the test fail
    const std::optional<ippool::LockedPool> locked = ippool::lockPool(allocation, pool);
    ASSERT_TRUE(locked.has_value());
    KXBIPRangeList before;
    ippool::loadRanges(allocation, before, pool);  // the snapshot holds both ranges
    ASSERT_EQ(before.size(), 2u);
    allocation->Execute("CREATE TEMPORARY TABLE LockWaitProbe (n INT)");
    deleter = std::thread([&] {
      KXBIPPoolMLocal mine(0, KXBAccessProviderSP());
      deleted.set_value(mine.delIPPoolRange(pool, testing::rangesOf({"10.0.0.1-10.0.1.3"})));
    });
    // Until the deletion has either ended or waits for a lock: a bounded poll, not a guess
    // at how long it takes. The server refreshes its transaction list only when nobody
    // read it for 100 ms, hence the pause between two reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (deletion.wait_for(std::chrono::milliseconds(150)) != std::future_status::ready &&
           allocation->Execute("INSERT INTO LockWaitProbe SELECT 1 FROM information_schema.INNODB_TRX "
                               "WHERE trx_state = 'LOCK WAIT'") == 0 &&
           std::chrono::steady_clock::now() < deadline) {
    }
    if (std::chrono::steady_clock::now() < deadline) {
      int remaining = 3;
      try {
        ippool::allocateLowestLocked(allocation, *locked, remaining, 60, list);
        allocation->Execute("DROP TEMPORARY TABLE LockWaitProbe");
        allocation.commit();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the allocation failed: " << e.what();
      }
    } else {
      ADD_FAILURE() << "the deletion neither ended nor waited";
    }
  }
  deleter.join();
  ASSERT_EQ(deletion.get(), 0);

  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.back().address, "10.0.1.1") << "the allocation ran on the ranges it had read";
  EXPECT_EQ(hintOf(pool), std::nullopt) << "a hint of ranges the pool no longer holds";
  EXPECT_EQ(allocate(fromPool(pool), Code::kNoFreeAddresses), Strings{});
}

}  // namespace
}  // namespace KXB

namespace KXB {
namespace {

// The free ranges are split and joined again at the ends of a pool's ranges and where the
// low half of an address crosses 2^63 (the sign of the stored half) and 2^64 (a carry
// into the high half): releases there make the same addresses the lowest free again.
TEST_F(LeasesTest, FreeRangesSplitAndJoinAtRangeEndsAnd2To63And2To64) {
  struct Case {
    const char* name;
    std::vector<const char*> ranges;
    Strings first;  // the pool's lowest addresses, in order
  } cases[] = {
      {"ends", {"10.0.0.1-10.0.0.2", "10.0.0.9-10.0.0.10"}, {"10.0.0.1", "10.0.0.2", "10.0.0.9", "10.0.0.10"}},
      {"2^63",
       {"2001:db8:0:9:7fff:ffff:ffff:fffe-2001:db8:0:9:8000::1"},
       {"2001:db8:0:9:7fff:ffff:ffff:fffe", "2001:db8:0:9:7fff:ffff:ffff:ffff", "2001:db8:0:9:8000::",
        "2001:db8:0:9:8000::1"}},
      {"2^64",
       {"2001:db8:0:4:ffff:ffff:ffff:fffe-2001:db8:0:5::1"},
       {"2001:db8:0:4:ffff:ffff:ffff:fffe", "2001:db8:0:4:ffff:ffff:ffff:ffff", "2001:db8:0:5::", "2001:db8:0:5::1"}},
      {"mapped and zero runs",  // the stored texts too: the first of two longest zero runs is "::"
       {"::ffff:10.0.0.1-::ffff:10.0.0.2", "1:0:0:2:0:0:3:0-1:0:0:2:0:0:3:1"},
       {"::ffff:10.0.0.1", "::ffff:10.0.0.2", "1::2:0:0:3:0", "1::2:0:0:3:1"}},
      {"single zero groups",  // never shortened, first, inside or last
       {"0:1:2:3:4:5:6:7-0:1:2:3:4:5:6:8", "1:2:3:0:4:5:6:7-1:2:3:0:4:5:6:7", "1:2:3:4:5:6:7:0-1:2:3:4:5:6:7:0"},
       {"0:1:2:3:4:5:6:7", "0:1:2:3:4:5:6:8", "1:2:3:0:4:5:6:7", "1:2:3:4:5:6:7:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXBIPPool p;
    p.name = c.name;
    KXBIPRangeList ranges;
    for (const char* r : c.ranges) ranges.push_back(testing::rangeOf(r));
    p.ranges = ranges;
    KXBGUID pool;
    ASSERT_EQ(local.createIPPool(&pool, p), 0) << getErrorMessage();
    // One at a time (the one-call way), then all four at once (the general way).
    Strings one;
    for (int i = 0; i < 4; ++i) {
      const Strings got = allocate(fromPool(pool));
      one.insert(one.end(), got.begin(), got.end());
    }
    ASSERT_EQ(one, c.first);
    const Strings rows = leased();  // the stored texts, as the address's own text form gives them
    for (const std::string& a : c.first) EXPECT_EQ(std::count(rows.begin(), rows.end(), a), 1) << a;
    ASSERT_EQ(local.releaseIP(c.first), 0) << getErrorMessage();
    ASSERT_EQ(allocate(fromPool(pool, 4)), c.first);
    EXPECT_EQ(allocate(fromPool(pool), Code::kNoFreeAddresses), Strings{}) << "nothing beyond the range ends";
    // Freed from the middle out: each release makes its address the lowest free one once
    // the lower ones are taken again.
    ASSERT_EQ(local.releaseIP({c.first[2], c.first[1]}), 0) << getErrorMessage();
    EXPECT_EQ(allocate(fromPool(pool, 2)), (Strings{c.first[1], c.first[2]}));
    ASSERT_EQ(local.releaseIP({c.first[3], c.first[0]}), 0) << getErrorMessage();
    EXPECT_EQ(allocate(fromPool(pool)), Strings{c.first[0]});
    EXPECT_EQ(allocate(fromPool(pool)), Strings{c.first[3]});
    // A configured address that goes away is free again at its place in the order.
    configure(c.first[1]);
    ASSERT_EQ(local.releaseIP({c.first[0], c.first[2]}), 0) << getErrorMessage();
    EXPECT_EQ(allocate(fromPool(pool, 2)), (Strings{c.first[0], c.first[2]})) << "the configured one is skipped";
    {
      KXBRdbmsTran tran;
      IPAddress row;
      ASDeleter(*tran, row).Where(row.Attr(row.address) == std::string(c.first[1])).Execute();
      tran.commit();
    }
    EXPECT_EQ(allocate(fromPool(pool)), Strings{c.first[1]});
  }
}

}  // namespace
}  // namespace KXB
