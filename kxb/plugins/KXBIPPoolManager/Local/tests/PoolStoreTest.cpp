// The pool store on a real database: create, change in place, destroy, list, bindings,
// range normalisation and validation, the range operations and the candidate pools.
#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <set>
#include <thread>

#include "kxb/IPPoolTestFixture.h"
#include "kxb/ippool/PoolRanges.h"
#include "kxb/ippool/PoolStore.h"
#include "kxb/KXBException.h"
#include "kxb/KXBIPPoolMCodes.h"
#include "schema/ippools/IPPoolRange.h"

namespace KXB {
namespace {

using testing::rangeOf;
using testing::rangesOf;
namespace Code = IPPoolCode;

// Read-back helpers for the tests below: they list the pool again from the database, so checks see
// what was stored and not the object that was passed in.
class PoolStoreTest : public testing::IPPoolTestFixture {
 protected:
  // A failed listing is recorded but doesn't stop the test. The caller then gets a default pool,
  // so its later checks may fail as well; look at the first failure.
  KXBIPPool load(const KXBGUID& id) {
    KXBIPPoolList pools;
    EXPECT_EQ(local.listIPPool(&pools, {id}, {}), 0) << getErrorMessage();
    return pools.empty() ? KXBIPPool() : pools.front();
  }
  // Gives the ranges as text in stored order. The pool sits in a named local so that it outlives
  // the loop over its list.
  std::vector<std::string> rangeTexts(const KXBGUID& id) {
    std::vector<std::string> out;
    const KXBIPPool pool = load(id);
    for (const KXBIPRange& r : pool.ranges.get()) out.push_back(r.start.toString() + "-" + r.end.toString());
    return out;
  }
  // Passes both ends through KXBIPv6, so expected text has the same notation as rangeTexts
  // whatever form toString gives an IPv4 address.
  static std::string text(const char* a, const char* b) { return KXBIPv6(a).toString() + "-" + KXBIPv6(b).toString(); }
};

TEST_F(PoolStoreTest, CreateStoresUnderANewOrGivenIdAndRefusesATakenOne) {
  KXBIPPool pool;
  pool.name = "a";
  pool.netmask = "96";
  // Three servers go in, but only the first two are expected back.
  pool.dns = std::vector<KXBIPv6>{KXBIPv6("10.0.0.53"), KXBIPv6("10.0.0.54"), KXBIPv6("10.0.0.55")};
  KXBGUID id;
  ASSERT_EQ(local.createIPPool(&id, pool), 0) << getErrorMessage();
  ASSERT_TRUE(id.isValid());
  const KXBIPPool stored = load(id);
  EXPECT_EQ(stored.netmask, "96");
  EXPECT_EQ(stored.dns.get(), (std::vector<KXBIPv6>{KXBIPv6("10.0.0.53"), KXBIPv6("10.0.0.54")}));
  // Lists that were never given read back as unspecified, not as empty lists, while disabled comes
  // back specified although the request left it out.
  EXPECT_FALSE(stored.ranges.isSpecified());
  EXPECT_FALSE(stored.bindings.isSpecified());
  EXPECT_TRUE(stored.disabled.isSpecified());

  // An id set by the caller is kept and returned. The netmask is text and comes back as written,
  // be it a prefix length or a dotted mask.
  pool.id = KXBGUID(0xabc, 0xdef);
  pool.netmask = "255.255.255.0";
  ASSERT_EQ(local.createIPPool(&id, pool), 0);
  EXPECT_EQ(id, pool.id);
  EXPECT_EQ(load(id).netmask, "255.255.255.0");
  // The same pool again: its id is now taken, and the error text is that id alone.
  EXPECT_EQ(local.createIPPool(&id, pool), Code::kPoolExists);
  EXPECT_EQ(std::string(getErrorMessage()), pool.id.toString());
}

TEST_F(PoolStoreTest, SetChangesThePoolInPlaceAndKeepsWhatTheRequestLeavesOut) {
  const KXBGUID node = makeObject(1);
  const KXBGUID pool = makePool("p", {"10.0.0.1-10.0.0.9"}, {node});
  {  // The pool's object hangs in the tree; a delete-and-insert would lose that link.
    // The transaction has its own scope, so it is committed and gone before setIPPool does its
    // work.
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(pool);
    row.parent = guidToRDBMSGuid(node);
    tran->Update(row);
    tran.commit();
  }
  KXBIPPool change;
  change.id = pool;
  // An empty name is still a given value: it overwrites "p". Ranges, bindings and disabled are not
  // set in the request, so they must survive.
  change.name = "";
  change.description = "renamed";
  ASSERT_EQ(local.setIPPool(change), 0) << getErrorMessage();
  KXBIPPool stored = load(pool);
  EXPECT_EQ(stored.name, "");
  EXPECT_EQ(stored.description, "renamed");
  EXPECT_EQ(stored.ranges.get(), rangesOf({"10.0.0.1-10.0.0.9"}));
  EXPECT_EQ(stored.bindings.get(), KXBGUIDList{node});
  EXPECT_FALSE(stored.disabled.get());
  {
    KXBRdbmsTran tran;
    BaseObject row;
    // The cursor fetches into row, so row.parent afterwards holds the stored link, which must
    // still be the node.
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(pool));
    ASSERT_TRUE(cursor.Fetch());
    EXPECT_EQ(rdbmsGuidToGuid(row.parent.Get()), node);
  }
  // A specified but empty list clears the ranges, unlike a list left out, which keeps them. The
  // cleared pool reads back as unspecified.
  change.ranges = KXBIPRangeList{};
  change.disabled = true;
  ASSERT_EQ(local.setIPPool(change), 0);
  stored = load(pool);
  EXPECT_FALSE(stored.ranges.isSpecified());
  EXPECT_TRUE(stored.disabled.get());

  const KXBGUID other = makePool("q", {"10.0.1.1-10.0.1.9"});
  change.ranges = rangesOf({"10.0.1.5-10.0.1.20"});
  EXPECT_EQ(local.setIPPool(change), Code::kRangeIntersection);
  EXPECT_FALSE(load(pool).ranges.isSpecified());
  // The request still carries the overlapping ranges, so this result and the kNoPool one below
  // also show that the id is checked before the ranges.
  change.id = KXBGUID();
  EXPECT_EQ(local.setIPPool(change), Code::kInvalidParameters);
  EXPECT_STREQ(getErrorMessage(), "Invalid IP pool id");
  change.id = KXBGUID(7, 7);
  EXPECT_EQ(local.setIPPool(change), Code::kNoPool);
  (void)other;
}

TEST_F(PoolStoreTest, BindingsDestroyAndListRefusals) {
  // Type 2 can't take a binding, whereas the tests here bind pools to objects of types 1 and 6.
  const KXBGUID container = makeObject(2);
  KXBIPPool pool;
  pool.bindings = KXBGUIDList{container};
  KXBGUID id;
  EXPECT_EQ(local.createIPPool(&id, pool), Code::kBindingType);
  EXPECT_EQ(std::string(getErrorMessage()),
            "IP pool can't be bound to object " + container.toString() + " with type 2");
  pool.bindings = KXBGUIDList{KXBGUID(4, 4)};
  EXPECT_EQ(local.createIPPool(&id, pool), Code::kNoObject);
  KXBIPPoolList none;
  // With both filters empty the listing returns every pool, so an empty result proves that neither
  // refused create left a row.
  EXPECT_EQ(local.listIPPool(&none, {}, {}), 0);
  EXPECT_TRUE(none.empty()) << "a refused create stores nothing";

  const KXBGUID a = makePool("a", {"10.0.0.1-10.0.0.2"});
  // One unknown id refuses the whole call: pool a, though valid and first in the list, must still
  // be there.
  EXPECT_EQ(local.destroyIPPool({a, KXBGUID(1, 1)}), Code::kNoPool);
  EXPECT_EQ(load(a).id, a);
  KXBIPPoolList pools;
  // Pool ids and object ids can't be combined in one listing. An unknown pool id is an error too,
  // not an empty result.
  EXPECT_EQ(local.listIPPool(&pools, {a}, {container}), Code::kInvalidParameters);
  EXPECT_EQ(local.listIPPool(&pools, {KXBGUID(1, 1)}, {}), Code::kNoPool);
  EXPECT_EQ(local.destroyIPPool({a}), 0);
  EXPECT_EQ(local.listIPPool(&pools, {}, {}), 0);
  EXPECT_TRUE(pools.empty());
}

TEST_F(PoolStoreTest, NormalisationWorksOutEndsAndRefusesBadNetmasks) {
  struct Case {
    const char* start;
    const char* end;
    std::uint32_t netmask;
    const char* expectedEnd;  // null: refused with 10309
    const char* text;
  } cases[] = {
      {"10.0.0.5", nullptr, 0xffffff00u, "10.0.0.255", nullptr},
      {"10.0.0.5", nullptr, 120, "10.0.0.255", nullptr},
      {"2001:db8::", nullptr, 65, "2001:db8::7fff:ffff:ffff:ffff", nullptr},
      {"2001:db8::7", nullptr, 128, "2001:db8::7", nullptr},
      {"10.0.0.5", nullptr, 64, nullptr, "invalid netmask: 64"},
      {"10.0.0.5", nullptr, 200, nullptr, "invalid netmask: 200"},
      {"10.0.0.5", nullptr, 0xff00ff00u, nullptr, "invalid netmask: 255.0.255.0"},
      {"10.0.0.5", "10.0.0.255", 0xffffff00u, nullptr, "can't be specified both netmask and end_ip in ip range"},
      {"10.0.0.9", "10.0.0.5", 0, nullptr, "startIP in range more than endIP"},
  };
  for (const Case& c : cases) {
    KXBIPRangeList list(1);
    list[0].start = KXBIPv6(c.start);
    // A null end leaves the field at its default, which is how a range without an end reaches
    // normalizeRanges.
    if (c.end) list[0].end = KXBIPv6(c.end);
    list[0].netmask = c.netmask;
    try {
      ippool::normalizeRanges(list);
      // Stops the test if a row that should be refused got through; the next line would otherwise
      // build an address from a null pointer.
      ASSERT_NE(c.expectedEnd, nullptr) << c.start << "/" << c.netmask;
      EXPECT_EQ(list[0].end, KXBIPv6(c.expectedEnd)) << c.start << "/" << c.netmask;
    } catch (const KXBException& e) {
      // The reverse case: an accepted row has no expected text, so a throw here must end the test
      // before c.text is compared.
      ASSERT_EQ(c.expectedEnd, nullptr) << c.start << "/" << c.netmask;
      EXPECT_EQ(e.code(), Code::kInvalidParameters);
      EXPECT_EQ(e.text(), c.text);
    }
  }
}

TEST_F(PoolStoreTest, ValidationRefusesOverlapAndMixedFamilies) {
  struct Case {
    std::vector<const char*> ranges;
    int code;
    std::string text;
  } cases[] = {
      {{"10.0.0.1-10.0.0.5", "10.0.0.5-10.0.0.9"}, Code::kRangeIntersection, text("10.0.0.5", "10.0.0.9")},
      {{"10.0.0.1-10.0.0.4", "10.0.0.5-10.0.0.9"}, 0, ""},
      {{"10.0.1.1-10.0.1.9", "2001:db8::1-2001:db8::9"}, Code::kMixedFamilies, text("2001:db8::1", "2001:db8::9")},
      {{"10.0.2.1-2001:db8::9"}, Code::kMixedFamilies, text("10.0.2.1", "2001:db8::9")},
      {{"10.0.0.9-10.0.0.12"}, Code::kRangeIntersection, text("10.0.0.9", "10.0.0.12")},  // a stored pool
  };
  // The order of rows matters, as all share one database. The first must store nothing, or the
  // second would be refused; the second is stored, and the last row then meets it at 10.0.0.9.
  for (const Case& c : cases) {
    KXBIPPool pool;
    pool.ranges = KXBIPRangeList{};
    for (const char* r : c.ranges) pool.ranges->push_back(rangeOf(r));
    KXBGUID id;
    EXPECT_EQ(local.createIPPool(&id, pool), c.code) << c.ranges[0];
    if (c.code != 0) {
      EXPECT_EQ(std::string(getErrorMessage()), c.text);
    }
  }
}

TEST_F(PoolStoreTest, RangeOperationsMergeSplitAndCheckOtherPools) {
  const KXBGUID p = makePool("p", {"10.0.0.1-10.0.0.9"});
  const KXBGUID q = makePool("q", {"10.0.1.1-10.0.1.9"});
  const KXBGUID v6 = makePool("v6", {"2001:db8::1-2001:db8::9"});
  // Starts right after the stored .9, so the two ranges join into one, .1 to .19.
  ASSERT_EQ(local.addIPPoolRange(p, rangesOf({"10.0.0.10-10.0.0.19"})), 0);
  EXPECT_EQ(rangeTexts(p), (std::vector<std::string>{text("10.0.0.1", "10.0.0.19")}));
  // Cuts from the middle, which leaves two pieces: .1 to .4 and .7 to .19.
  ASSERT_EQ(local.delIPPoolRange(p, rangesOf({"10.0.0.5-10.0.0.6"})), 0);
  EXPECT_EQ(rangeTexts(p), (std::vector<std::string>{text("10.0.0.1", "10.0.0.4"), text("10.0.0.7", "10.0.0.19")}));
  // The two new ranges share 10.0.2.5. An add reports this as kStoredIntersection, while create
  // gives kRangeIntersection for the same kind of clash.
  EXPECT_EQ(local.addIPPoolRange(p, rangesOf({"10.0.2.1-10.0.2.5", "10.0.2.5-10.0.2.9"})), Code::kStoredIntersection);
  // Add checks what create and set check: other pools and the family.
  EXPECT_EQ(local.addIPPoolRange(p, rangesOf({"10.0.1.5-10.0.1.20"})), Code::kRangeIntersection);
  EXPECT_EQ(local.addIPPoolRange(p, rangesOf({"2001:db8::100-2001:db8::200"})), Code::kMixedFamilies);
  EXPECT_EQ(rangeTexts(p).size(), 2u);

  // Slice moves only what the source holds, checks the destination, refuses itself.
  ASSERT_EQ(local.sliceIPPoolRange(p, q, rangesOf({"10.0.0.3-10.0.0.8"})), 0) << getErrorMessage();
  // The request spans .3 to .8, but .5 and .6 were deleted above, so only .3-.4 and .7-.8 move.
  // The gap must not appear in q, whose list stays in address order.
  EXPECT_EQ(rangeTexts(p), (std::vector<std::string>{text("10.0.0.1", "10.0.0.2"), text("10.0.0.9", "10.0.0.19")}));
  EXPECT_EQ(rangeTexts(q),
            (std::vector<std::string>{text("10.0.0.3", "10.0.0.4"), text("10.0.0.7", "10.0.0.8"),
                                      text("10.0.1.1", "10.0.1.9")}));
  EXPECT_EQ(local.sliceIPPoolRange(p, p, rangesOf({"10.0.0.1"})), Code::kInvalidParameters);
  EXPECT_EQ(local.sliceIPPoolRange(p, v6, rangesOf({"10.0.0.1"})), Code::kMixedFamilies);
  EXPECT_EQ(local.sliceIPPoolRange(p, KXBGUID(5, 5), rangesOf({"10.0.0.1"})), Code::kNoPool);
  EXPECT_EQ(rangeTexts(p).size(), 2u);

  KXBIPRange masked;
  masked.start = KXBIPv6("10.0.5.0");
  // 120 leaves 8 free bits, so the range ends at 10.0.5.255. It is stored as start and end with
  // the netmask reset to 0, and comes last because the list is ordered by address.
  masked.netmask = 120;
  ASSERT_EQ(local.addIPPoolRange(q, {masked}), 0);
  const KXBIPPool stored = load(q);
  EXPECT_EQ(stored.ranges->back().end, KXBIPv6("10.0.5.255"));
  EXPECT_EQ(stored.ranges->back().netmask, 0u);
  // Deleting more than the pool holds is allowed. With its last range gone, the pool reads back as
  // having no ranges specified.
  ASSERT_EQ(local.delIPPoolRange(v6, rangesOf({"2001:db8::-2001:db8::ffff"})), 0);
  EXPECT_FALSE(load(v6).ranges.isSpecified());
}

// Two writers that would make overlapping pools start at once, each on its own
// connection: the second validates against what the first committed, so exactly one
// succeeds and the store stays valid for every later writer. Several rounds per pair,
// since without one writer after the other both would pass only when their reads meet.
TEST_F(PoolStoreTest, ConcurrentWritersOfOverlappingRangesLeaveExactlyOneWinner) {
  using Writer = std::function<int(KXBIPPoolMLocal&, const std::string& block, const KXBGUID& own)>;
  // The three writers take .5-.20, .1-.9 and .7-.30 of the same block. All of them cover .7 to .9,
  // so any pairing overlaps.
  const Writer create = [](KXBIPPoolMLocal& m, const std::string& block, const KXBGUID&) {
    KXBIPPool pool;
    pool.name = "new " + block;
    pool.ranges = rangesOf({(block + ".5-" + block + ".20").c_str()});
    KXBGUID id;
    return m.createIPPool(&id, pool);
  };
  const Writer add = [](KXBIPPoolMLocal& m, const std::string& block, const KXBGUID& own) {
    return m.addIPPoolRange(own, rangesOf({(block + ".1-" + block + ".9").c_str()}));
  };
  const Writer set = [](KXBIPPoolMLocal& m, const std::string& block, const KXBGUID& own) {
    KXBIPPool pool;
    pool.id = own;
    pool.name = "set " + block;
    pool.ranges = rangesOf({(block + ".7-" + block + ".30").c_str()});
    return m.setIPPool(pool);
  };
  const std::pair<Writer, Writer> pairs[] = {{create, create}, {create, add}, {add, set}, {set, create}};
  int round = 0;
  for (const auto& [first, second] : pairs) {
    for (int repeat = 0; repeat < 4; ++repeat, ++round) {
      // Each round has its own block, so an earlier winner can't make a later round fail. The two
      // prepared pools lie in 10.1 and 10.2, outside the contested block.
      const std::string block = "10.0." + std::to_string(round);
      const KXBGUID mineA = makePool("a" + block, {("10.1." + std::to_string(round) + ".1").c_str()});
      const KXBGUID mineB = makePool("b" + block, {("10.2." + std::to_string(round) + ".1").c_str()});
      std::barrier start(2);
      // -1 is neither expected result, so a code that was never written shows up in the
      // comparison.
      int codes[2] = {-1, -1};
      auto run = [&](const Writer& w, const KXBGUID& own, int& code) {
        // Built before the barrier, so set-up time doesn't pull the two writes apart.
        KXBIPPoolMLocal mine(0, KXBAccessProviderSP());
        start.arrive_and_wait();
        code = w(mine, block, own);
      };
      // std::thread copies its arguments, so the wrappers are needed for the code to land in
      // codes. Both threads are joined before anything they refer to goes out of scope.
      std::thread one(run, std::cref(first), std::cref(mineA), std::ref(codes[0]));
      std::thread two(run, std::cref(second), std::cref(mineB), std::ref(codes[1]));
      one.join();
      two.join();
      // Compared as a multiset because either writer may win.
      EXPECT_EQ(std::multiset<int>(codes, codes + 2), (std::multiset<int>{0, Code::kRangeIntersection}))
          << "round " << round << ": " << codes[0] << ", " << codes[1];
    }
  }
  // Nothing stored overlaps: a writer that validates against every pool still works.
  EXPECT_NE(makePool("after", {"10.3.0.1-10.3.0.9"}), KXBGUID());
}

TEST_F(PoolStoreTest, CandidatePoolsFollowTheTreeSkipDisabledAndStopOnACycle) {
  // The tree is root with node below it, and lone without a parent. Root has two enabled pools and
  // a disabled one; u1 and the disabled u2 are bound to nothing.
  const KXBGUID root = makeObject(6);
  const KXBGUID node = makeObject(1, root);
  const KXBGUID lone = makeObject(1);
  const KXBGUID rootPool1 = makePool("r1", {"10.1.0.1-10.1.0.9"}, {root});
  const KXBGUID rootPool2 = makePool("r2", {"10.2.0.1-10.2.0.9"}, {root});
  const KXBGUID off = makePool("off", {"10.3.0.1-10.3.0.9"}, {root}, true);
  const KXBGUID free1 = makePool("u1", {"10.4.0.1-10.4.0.9"});
  makePool("u2", {"10.5.0.1-10.5.0.9"}, {}, true);

  // Runs each query in a fresh transaction that is never committed, since it only reads.
  auto candidates = [&](KXBAllocateIPParams params, bool skip) {
    std::vector<KXBGUID> out;
    KXBRdbmsTran tran;
    ippool::getPoolsForAllocation(tran, out, params, skip);
    return out;
  };
  KXBAllocateIPParams byNode;
  byNode.objectIds = {node};
  std::vector<KXBGUID> got = candidates(byNode, true);
  // Compared as a set: the order among pools of one object is not fixed here.
  EXPECT_EQ(std::set<KXBGUID>(got.begin(), got.end()), (std::set<KXBGUID>{rootPool1, rootPool2}));
  got = candidates(byNode, false);
  // The three are r1, r2 and the disabled one. Unbound pools stay out, because the climb from node
  // found bound ones.
  EXPECT_EQ(got.size(), 3u) << "listing by objects keeps disabled pools";

  const KXBGUID nodePool = makePool("n", {"10.6.0.1-10.6.0.9"}, {node});
  got = candidates(byNode, true);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.front(), nodePool) << "the object's own pools come first";

  // A pool id overrides the objects: only u1 comes back, not the pools of node or root. With a
  // pool id, a device id is accepted too.
  KXBAllocateIPParams explicitPool = byNode;
  explicitPool.poolId = free1;
  explicitPool.deviceId = KXBGUID(1, 1);
  EXPECT_EQ(candidates(explicitPool, true), std::vector<KXBGUID>{free1});

  KXBAllocateIPParams byLone;
  byLone.objectIds = {lone};
  EXPECT_EQ(candidates(byLone, true), std::vector<KXBGUID>{free1}) << "no binding: the enabled unbound pools";
  EXPECT_EQ(candidates(KXBAllocateIPParams(), true), std::vector<KXBGUID>{free1});

  {  // A broken tree: root's parent is the node below it.
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(root);
    row.parent = guidToRDBMSGuid(node);
    tran->Update(row);
    tran.commit();
  }
  // The climb now goes node, root and back to node. It must end there and still give n, r1 and r2
  // once each.
  EXPECT_EQ(candidates(byNode, true).size(), 3u);

  KXBAllocateIPParams disabled;
  // Naming a disabled pool is an error, not a reason to fall back to other pools.
  disabled.poolId = off;
  KXBRdbmsTran tran;
  std::vector<KXBGUID> out;
  try {
    ippool::getPoolsForAllocation(tran, out, disabled, true);
    ADD_FAILURE() << "a disabled explicit pool was accepted";
  } catch (const KXBException& e) {
    EXPECT_EQ(e.code(), Code::kPoolDisabled);
  }
  KXBAllocateIPParams device;
  // A device id with neither a pool nor objects is refused.
  device.deviceId = KXBGUID(1, 1);
  EXPECT_THROW(ippool::getPoolsForAllocation(tran, out, device, true), KXBException);
}

}  // namespace
}  // namespace KXB
