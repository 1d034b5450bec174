// IP pools through the real kxbagent (with KXBIPPoolManager) and the real kxbctl: make a
// pool, allocate from it, see the usage, release; the steps of the README's example; the
// host's own sweep of leases whose time is up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;
using SteadyClock = std::chrono::steady_clock;

// How long a wait on the host's own work may last before the test gives up: generous, so
// that only a host that never gets there fails, however loaded the machine. The tests
// judge by what the host did, not by how long it took.
constexpr std::chrono::seconds kPatience{90};

class IPPoolEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(database_.settings(), {"KXBIPPoolManager"},
                            dataSection("ip_poolm", "<default_allocation_timeout>300</default_allocation_timeout>")));
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("ip_poolm", command, body);
  }

  // Makes a pool of one range through kxbctl; its id.
  std::string makePool(const std::string& name, const std::string& first, const std::string& last,
                       const std::string& more = "") {
    const KXB::KXBProgramRun created =
        ctl("create_ip_pool", "<body><_1657><_1011>" + name + "</_1011><_1667><_1662><_1663>" + first +
                                  "</_1663><_1664>" + last + "</_1664></_1662></_1667>" + more + "</_1657></body>");
    EXPECT_EQ(created.exitCode, 0) << created.out << created.err;
    return valueIn(created.out, "_1010");
  }

  static ASGuid rowId(const std::string& text) {
    KXB::KXBGUID id;
    EXPECT_TRUE(id.fromString(text)) << text;
    return ASGuid(KXB::guidToRDBMSGuid(id));
  }

  // Runs the steps on another thread while the caller holds a lock: each must end with exit
  // code 0. A step that waited for the lock fails (the database gives up on a lock after
  // 50 s, and the answer says so), so no time limit of the test's own judges it, however
  // loaded the machine; the deadline only keeps a broken host from holding the test.
  struct Step {
    std::string what;
    std::function<KXB::KXBProgramRun()> run;
  };
  std::future<std::vector<std::string>> runBesideTheLock(std::vector<Step> steps) {
    return std::async(std::launch::async, [steps = std::move(steps)] {
      std::vector<std::string> failed;
      for (const Step& step : steps) {
        const KXB::KXBProgramRun run = step.run();
        if (run.exitCode != 0) failed.push_back(step.what + ": " + run.out + run.err);
      }
      return failed;
    });
  }
  static constexpr std::chrono::seconds kDeadline{600};

  // count leases of the pool from its first address on that ended a minute ago, written as
  // the pool holds them: one statement for the rows, and its free row starts after them.
  static void fillEndedLeases(const std::string& pool, const std::string& first, long long count) {
    KXB::KXBRdbmsTran tran;
    const ASGuid id = rowId(pool);
    const ASVStr text(first);
    const ASTime ended(std::time(nullptr) - 60);
    tran->Execute("INSERT INTO IPPoolTempLease (ipLow, endDate, ipHigh, pool) SELECT INET_ATON(?) + seq, ?, 0, ? "
                  "FROM seq_0_to_" + std::to_string(count - 1),
                  {text, ended, id});
    const ASInt64 rows(count);
    tran->Execute("UPDATE IPPoolFree SET startLow = INET_ATON(?) + ?, startKey = UNHEX(CONCAT(LPAD('0', 16, '0'), "
                  "LPAD(HEX(INET_ATON(?) + ?), 16, '0'))) WHERE pool = ?",
                  {text, rows, text, rows, id});
    tran.commit();
  }
  static long long leasesOf(const std::string& pool) {
    KXB::KXBRdbmsTran tran;
    const ASGuid id = rowId(pool);
    ASInt64 count;
    ASCursor cursor(*tran, "SELECT COUNT(*) FROM IPPoolTempLease WHERE pool = ?", {&id}, {&count});
    return cursor.Fetch() ? static_cast<long long>(count.Get()) : -1;
  }
  // Polls until done() or the deadline; whether done() came.
  static bool waitFor(const std::function<bool()>& done, SteadyClock::duration deadline) {
    const auto until = SteadyClock::now() + deadline;
    while (!done()) {
      if (SteadyClock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbippool"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(IPPoolEndToEndTest, MakeAPoolAllocateAndRelease) {
  const KXB::KXBProgramRun created = ctl(
      "create_ip_pool",
      "<body><_1657><_1011>lab</_1011><_1658>255.255.255.0</_1658><_1660>192.0.2.1</_1660>"
      "<_1667><_1662><_1663>192.0.2.10</_1663><_1665>255.255.255.248</_1665></_1662></_1667></_1657></body>");
  ASSERT_EQ(created.exitCode, 0) << created.out << created.err << host_->diagnostics();
  const std::string id = valueIn(created.out, "_1010");
  ASSERT_FALSE(id.empty()) << created.out;

  const KXB::KXBProgramRun allocated =
      ctl("allocate_ip", "<body><_1010>" + id + "</_1010><_2173>2</_2173></body>");
  ASSERT_EQ(allocated.exitCode, 0) << allocated.out << allocated.err;
  EXPECT_THAT(allocated.out, HasSubstr("<_1262>192.0.2.10</_1262>"));
  EXPECT_THAT(allocated.out, HasSubstr("<_1262>192.0.2.11</_1262>"));
  EXPECT_THAT(allocated.out, HasSubstr("<_1660>192.0.2.1</_1660>"));

  const KXB::KXBProgramRun usage = ctl("get_ip_pool_usage", "<body><_1010>" + id + "</_1010><_2178/></body>");
  ASSERT_EQ(usage.exitCode, 0) << usage.out << usage.err;
  EXPECT_EQ(valueIn(usage.out, "_2174"), "6");  // .10 to .15
  EXPECT_EQ(valueIn(usage.out, "_2175"), "4");
  // The configured default lease, less the real seconds the host took since.
  const int left = std::atoi(valueIn(usage.out, "_2177").c_str());
  EXPECT_TRUE(left > 240 && left <= 300) << usage.out;

  const KXB::KXBProgramRun released = ctl("release_ip", "<body><_1262>192.0.2.10</_1262></body>");
  EXPECT_EQ(released.exitCode, 0) << released.out << released.err;
  const KXB::KXBProgramRun twice = ctl("release_ip", "<body><_1262>192.0.2.10</_1262></body>");
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_THAT(twice.out + twice.err, HasSubstr("Object does not exists in database: can't release ip address :"));
}

// A pool held by a request that has not ended (here a second connection holding its row
// lock) holds up nothing of another pool: allocations from it, named or not, releases,
// usage, a range added to it, a pool made and destroyed beside it.
TEST_F(IPPoolEndToEndTest, RequestsOnOtherPoolsGoOnWhileAPoolIsHeld) {
  // The held pool is bound to an object, so that an allocation without a named pool has
  // no business with it.
  const std::string object = "00000000-0000-0000-0000-0000000000a1";
  {
    KXB::KXBRdbmsTran tran;
    const ASGuid id = rowId(object);
    tran->Execute("INSERT INTO BaseObject (id, type, name) VALUES (?, 1, 'node')", {id});
    tran.commit();
  }
  const std::string held = makePool("held", "192.0.2.1", "192.0.2.254", "<_1668><_2183>" + object + "</_2183></_1668>");
  const std::string other = makePool("other", "198.51.100.1", "198.51.100.254");
  ASSERT_FALSE(held.empty());
  ASSERT_FALSE(other.empty());
  const KXB::KXBProgramRun first = ctl("allocate_ip", "<body><_1010>" + other + "</_1010></body>");
  ASSERT_EQ(valueIn(first.out, "_1262"), "198.51.100.1") << first.out << first.err;

  std::future<std::vector<std::string>> steps;
  {
    KXB::KXBRdbmsTran holder;  // rolled back at the end of the block
    const ASGuid id = rowId(held);
    holder->Execute("SELECT id FROM IPPool WHERE id = ? FOR UPDATE", {id});
    steps = runBesideTheLock({
        {"named allocation", [&] { return ctl("allocate_ip", "<body><_1010>" + other + "</_1010></body>"); }},
        {"allocation without a pool", [&] { return ctl("allocate_ip", "<body/>"); }},
        {"release", [&] { return ctl("release_ip", "<body><_1262>198.51.100.1</_1262></body>"); }},
        {"usage", [&] { return ctl("get_ip_pool_usage", "<body><_1010>" + other + "</_1010></body>"); }},
        {"range added",
         [&] {
           return ctl("add_ip_pool_range", "<body><_1010>" + other +
                                               "</_1010><_1662><_1663>203.0.113.1</_1663><_1664>203.0.113.9</_1664>"
                                               "</_1662></body>");
         }},
        {"pool made and destroyed",
         [&] {
           const KXB::KXBProgramRun made =
               ctl("create_ip_pool", "<body><_1657><_1011>new</_1011><_1667><_1662><_1663>203.0.113.100</_1663>"
                                     "<_1664>203.0.113.109</_1664></_1662></_1667></_1657></body>");
           if (made.exitCode != 0) return made;
           return ctl("destroy_ip_pool", "<body><_1010>" + valueIn(made.out, "_1010") + "</_1010></body>");
         }},
    });
    const bool ended = steps.wait_for(kDeadline) == std::future_status::ready;
    EXPECT_TRUE(ended) << "a request on another pool waited for the held pool";
  }
  for (const std::string& failure : steps.get()) ADD_FAILURE() << failure;
  const KXB::KXBProgramRun usage = ctl("get_ip_pool_usage", "<body><_1010>" + other + "</_1010></body>");
  EXPECT_EQ(valueIn(usage.out, "_2174"), "263") << usage.out;  // 254 + 9
}

// Leases of one pool that have ended are that pool's to clean up: a request on another
// pool neither deletes them nor waits for them (here one of them is locked by a second
// connection), and the pool that owns them hands their addresses out again, lowest first.
TEST_F(IPPoolEndToEndTest, EndedLeasesOfOnePoolAreNoOtherPoolsWork) {
  const std::string ended = makePool("ended", "192.0.2.1", "192.0.2.254");
  const std::string other = makePool("other", "198.51.100.1", "198.51.100.254");
  const KXB::KXBProgramRun taken =
      ctl("allocate_ip", "<body><_1010>" + ended + "</_1010><_2173>3</_2173><_2172>1</_2172></body>");
  ASSERT_EQ(taken.exitCode, 0) << taken.out << taken.err;

  std::future<std::vector<std::string>> steps;
  {
    KXB::KXBRdbmsTran holder;
    {
      // Held before it ends, so that the host's sweep cannot end it first either.
      ASInt64 low;
      ASCursor lease(*holder,
                     "SELECT ipLow FROM IPPoolTempLease WHERE ipHigh = 0 AND ipLow = INET_ATON('192.0.2.2') FOR UPDATE",
                     {}, {&low});
      ASSERT_TRUE(lease.Fetch());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // the host's clock is the real one
    steps = runBesideTheLock({
        {"allocation", [&] { return ctl("allocate_ip", "<body><_1010>" + other + "</_1010></body>"); }},
        {"usage", [&] { return ctl("get_ip_pool_usage", "<body><_1010>" + other + "</_1010></body>"); }},
        {"two addresses", [&] { return ctl("allocate_ip", "<body><_1010>" + other + "</_1010><_2173>2</_2173></body>"); }},
    });
    const bool done = steps.wait_for(kDeadline) == std::future_status::ready;
    EXPECT_TRUE(done) << "a request on another pool waited for an ended lease of this one";
  }
  for (const std::string& failure : steps.get()) ADD_FAILURE() << failure;
  const KXB::KXBProgramRun again = ctl("allocate_ip", "<body><_1010>" + ended + "</_1010><_2173>3</_2173></body>");
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_THAT(again.out, HasSubstr("<_1262>192.0.2.1</_1262>"));
  EXPECT_THAT(again.out, HasSubstr("<_1262>192.0.2.2</_1262>"));
  EXPECT_THAT(again.out, HasSubstr("<_1262>192.0.2.3</_1262>"));
}

// 20,000 leases of one pool whose time is up are ended by the host itself, without any
// request: their rows go, and their addresses are back in the pool's free ranges.
TEST_F(IPPoolEndToEndTest, TheHostEndsLeasesWhoseTimeIsUpWithoutARequest) {
  const std::string pool = makePool("swept", "10.1.0.1", "10.1.255.254");
  ASSERT_FALSE(pool.empty());
  fillEndedLeases(pool, "10.1.0.1", 20000);
  ASSERT_EQ(leasesOf(pool), 20000);
  EXPECT_TRUE(waitFor([&] { return leasesOf(pool) == 0; }, kPatience))
      << leasesOf(pool) << " leases left\n" << host_->diagnostics();

  KXB::KXBRdbmsTran tran;
  const ASGuid id = rowId(pool);
  ASInt64 addresses, first, rows;
  ASCursor free(*tran,
                "SELECT SUM(CONV(HEX(RIGHT(endKey, 8)), 16, 10) - CONV(HEX(RIGHT(startKey, 8)), 16, 10) + 1), "
                "MIN(startLow), COUNT(*) FROM IPPoolFree WHERE pool = ?",
                {&id}, {&addresses, &first, &rows});
  ASSERT_TRUE(free.Fetch());
  EXPECT_EQ(addresses.Get(), 65534) << "every address of the pool is free again";
  EXPECT_EQ(first.Get(), 0x0A010001LL);
  EXPECT_EQ(rows.Get(), 1) << "what each batch freed joined its neighbours";
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
}

// A SIGTERM while the host sweeps ends the host cleanly: the sweep stops after the batch
// it is in, and its rest is left for the next start.
TEST_F(IPPoolEndToEndTest, AStopWhileTheHostSweepsEndsItAndLeavesTheRestOfTheSweep) {
  const std::string pool = makePool("swept", "10.1.0.1", "10.1.255.254");
  ASSERT_FALSE(pool.empty());
  fillEndedLeases(pool, "10.1.0.1", 20000);
  ASSERT_TRUE(waitFor([&] { return leasesOf(pool) < 20000; }, kPatience))
      << "the sweep did not start\n" << host_->diagnostics();

  EXPECT_EQ(host_->stop(), 0) << host_->diagnostics();
  EXPECT_GT(leasesOf(pool), 0) << "the stop waited for the whole sweep";
}

}  // namespace
