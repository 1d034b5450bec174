// The "ip_poolm" operator as the host runs it: the real KXBIPPoolManager.so loaded with
// dlopen, requests through the router, its timer on the host's loop under a stepped clock,
// a fresh database per test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSerialWorker.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/LogSink.h"
#include "schema/ippools/IPPoolTempLease.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASVStr.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of KXBIPPoolManager.so"
#endif

namespace KXB {
namespace {

using Kind = KXBAnswerStatus::Kind;

// The operator's period (KXBIPPoolMOperatorPrototype::kSweepSeconds; the plug-in is loaded,
// not linked).
constexpr int kSweepSeconds = 1;

// Tests of failures compare status.code and status.text; tests of results search text, where the
// answer's elements stand.
struct Outcome {
  KXBAnswerStatus status;
  std::string text;  // the whole answer
};

// The plug-in is loaded once for the suite, so what its operator holds, such as the default lease
// and the timer, can carry over from one test to the next; the database is new for each test.
// Requests go through call(), while the tables are read directly to see what the operator left in
// them.
class IPPoolOperator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/KXBIPPoolManager.so"); }
  static void TearDownTestSuite() { delete plugIn_; }
  // Time stands still at this second until step() moves it, so lease ends are exact numbers: a 30
  // second lease ends at 1800000030.
  IPPoolOperator() { Clock::setOverride(Clock::clock::from_time_t(1800000000)); }
  // The body runs before database_ is destroyed, so requests still under way finish while their
  // database exists. The clock override goes last, after the operators have been configured under
  // it.
  ~IPPoolOperator() override {
    drainRequests();
    configure("<kxbagent><data/></kxbagent>");
    Clock::clearOverride();
  }

  // Sends one request through the router and blocks until its answer is there, so a test reads as
  // a plain sequence. An error answer is no failure here; the caller judges the kind and the code.
  static Outcome call(const std::string& command, const std::string& body) {
    KXBMessage message;
    // EXPECT and not ASSERT, because ASSERT can't leave a function that returns a value: a body
    // that can't be parsed marks the test failed, and the request is still sent.
    EXPECT_EQ(message.fromText("<body>" + body + "</body>"), 0) << body;
    boost::intrusive_ptr<KXBTestReplySink> sink(new KXBTestReplySink);
    dispatchRequest(makeRequest("ip_poolm", command, &message), KXBClientIdentity{}, sink);
    EXPECT_TRUE(sink->wait());
    return Outcome{sink->status(), sink->answerText()};
  }
  static void configure(const std::string& text) {
    KXBMessage configuration;
    // A failed ASSERT leaves only this function: the operators keep their former configuration and
    // the calling test goes on.
    ASSERT_EQ(configuration.fromText(text), 0);
    configureOperators(configuration);
  }
  // The value of the first element <_id> in an answer's text.
  static std::string first(const std::string& answer, int id) {
    const std::string open = "<_" + std::to_string(id) + ">";
    const std::size_t at = answer.find(open);
    if (at == std::string::npos) return "";
    const std::size_t from = at + open.size();
    return answer.substr(from, answer.find('<', from) - from);
  }
  // Returns the new pool's id, or an empty string if the answer has none. The 24 given here comes
  // back beside each allocated address.
  static std::string createPool(const std::string& ranges) {
    const Outcome created = call("create_ip_pool", "<_1657><_1011>p</_1011><_1658>24</_1658><_1667>" + ranges +
                                                       "</_1667></_1657>");
    EXPECT_EQ(created.status.kind, Kind::Result) << created.text;
    return first(created.text, 1010);
  }
  // One range element, fit both for the list of a new pool and as the argument of the requests
  // that add, delete or slice a range.
  static std::string range(const char* start, const char* end) {
    return std::string("<_1662><_1663>") + start + "</_1663><_1664>" + end + "</_1664></_1662>";
  }
  // The operator made again, so that its timer counts from the clock's now.
  static void restart() {
    drainRequests();
    shutdownOperators();
    configure("<kxbagent><data/></kxbagent>");
  }
  // Steps the clock and runs what is due on the host's loop, and what that queued.
  static void step(int seconds) {
    // The order matters: the loop finds a timer due only once the clock has moved, and the wait
    // lets the work that the timer queued finish, so the caller can read the tables or the log
    // lines right away.
    Clock::advance(std::chrono::seconds(seconds));
    hostEventLoop().runDue();
    KXBSerialWorker::waitAllIdle();
  }
  static std::vector<std::string> leased() {
    KXBRdbmsTran tran;
    std::vector<std::string> out;
    IPPoolTempLease row;
    ASCursor cursor(*tran, row);
    cursor.Filter().OrderBy(row.Attr(row.ipLow));
    while (cursor.Fetch()) out.push_back(row.ip.Get());
    return out;
  }
  // The pools' free ranges of IPv4 addresses as the table holds them, "first-last" in
  // address order.
  static std::vector<std::string> freeRanges() {
    KXBRdbmsTran tran;
    std::vector<std::string> out;
    ASVStr text;
    // The last 8 hex digits of a key are the IPv4 address: 0A000005 becomes 167772165 and then
    // 10.0.0.5. Ranges of different pools come in one list, so a test that compares it makes a
    // single pool.
    ASCursor cursor(*tran,
                    "SELECT CONCAT(INET_NTOA(CONV(RIGHT(HEX(startKey), 8), 16, 10)), '-', "
                    "INET_NTOA(CONV(RIGHT(HEX(endKey), 8), 16, 10))) FROM IPPoolFree ORDER BY startKey",
                    {}, {&text});
    while (cursor.Fetch()) out.push_back(text.Get());
    return out;
  }
  // Length of the lease in the first row found, or -1 without a row. It means something only while
  // there is a single lease and the clock has not been stepped: an end of 1800000090 gives 90.
  static long long leaseSeconds() {
    KXBRdbmsTran tran;
    IPPoolTempLease row;
    ASCursor cursor(*tran, row);
    return cursor.Fetch() ? static_cast<long long>(row.endDate.Get()) - 1800000000LL : -1;
  }

  KXBTestDatabase database_;
  static KXBTestPlugIn* plugIn_;
};
KXBTestPlugIn* IPPoolOperator::plugIn_ = nullptr;

TEST_F(IPPoolOperator, MakesAPoolAllocatesReleasesAndReportsUsage) {
  const std::string id = createPool(range("10.0.0.1", "10.0.0.5"));
  ASSERT_FALSE(id.empty());
  const Outcome listed = call("list_ip_pool", "");
  // The element carries attributes here, so its opening is searched for directly; first() would
  // miss it.
  EXPECT_NE(listed.text.find("<_1657 ns=\"306\" type=\"143\""), std::string::npos) << listed.text;
  EXPECT_EQ(first(listed.text, 1010), id);

  const Outcome allocated = call("allocate_ip", "<_1010>" + id + "</_1010><_2173>2</_2173>");
  ASSERT_EQ(allocated.status.kind, Kind::Result) << allocated.text;
  // The trailing <_2178> shows that the second address follows in an element of its own.
  EXPECT_NE(allocated.text.find("<_2178><_1658>24</_1658><_1262>10.0.0.1</_1262></_2178><_2178>"), std::string::npos)
      << allocated.text;
  EXPECT_EQ(call("release_ip", "<_1262>10.0.0.2</_1262>").status.kind, Kind::Ok);

  // Two of the five addresses were taken and one was given back, so four are free.
  const Outcome plain = call("get_ip_pool_usage", "<_1010>" + id + "</_1010>");
  EXPECT_EQ(first(plain.text, 2174), "5");
  EXPECT_EQ(first(plain.text, 2175), "4");
  EXPECT_EQ(plain.text.find("_2176"), std::string::npos) << plain.text;
  const Outcome detailed = call("get_ip_pool_usage", "<_1010>" + id + "</_1010><_2178/>");
  // Exactly 30 seconds are left because the clock has not moved since the allocation.
  EXPECT_NE(detailed.text.find("<_2176><_1262>10.0.0.1</_1262><_2177>30</_2177></_2176>"), std::string::npos)
      << detailed.text;

  EXPECT_EQ(call("add_ip_pool_range", "<_1010>" + id + "</_1010>" + range("10.0.0.6", "10.0.0.9")).status.kind,
            Kind::Ok);
  EXPECT_EQ(call("del_ip_pool_range", "<_1010>" + id + "</_1010>" + range("10.0.0.9", "10.0.0.9")).status.kind,
            Kind::Ok);
  const std::string other = createPool(range("10.0.1.1", "10.0.1.2"));
  EXPECT_EQ(call("slice_ip_pool_range", "<_1010>" + id + "</_1010><_2170>" + other + "</_2170>" +
                                            range("10.0.0.8", "10.0.0.8")).status.kind,
            Kind::Ok);
  EXPECT_EQ(call("set_ip_pool", "<_1657><_1010>" + id + "</_1010><_1011>renamed</_1011></_1657>").status.kind,
            Kind::Ok);
  EXPECT_EQ(call("destroy_ip_pool", "<_1010>" + id + "</_1010><_1010>" + other + "</_1010>").status.kind, Kind::Ok);
  EXPECT_EQ(call("list_ip_pool", "").text.find("_1657"), std::string::npos);
}

TEST_F(IPPoolOperator, UnreadableArgumentsAnswer400WithWhatCouldNotBeRead) {
  const std::string id = createPool(range("10.0.0.1", "10.0.0.5"));
  // A real pool's id, so that a case which passes it fails on its other argument and not on the
  // id.
  const std::string pool = "<_1010>" + id + "</_1010>";
  struct Case {
    const char* command;
    std::string body;
    const char* text;
  } cases[] = {
      {"create_ip_pool", "", "can't read ip_pool"},
      {"create_ip_pool", "<_1657><_1660>nowhere</_1660></_1657>", "can't read ip_pool"},
      {"set_ip_pool", "", "can't read ip_pool"},
      {"destroy_ip_pool", "", "atleast one id must be specified"},
      {"add_ip_pool_range", range("10.0.0.6", "10.0.0.7"), "can't read ip pool id"},
      {"add_ip_pool_range", pool, "can't read ranges"},
      {"del_ip_pool_range", pool + "<_1662><_1663>x</_1663></_1662>", "can't read ranges"},
      {"slice_ip_pool_range", pool + range("10.0.0.1", "10.0.0.1"), "can't read destination ip pool id"},
      {"allocate_ip", "<_2173>lots</_2173>", "can't read allocation parameters"},
      {"release_ip", "", "can't read IP address list"},
  };
  for (const Case& c : cases) {
    const Outcome got = call(c.command, c.body);
    EXPECT_EQ(got.status.kind, Kind::Error) << c.command << ": " << got.text;
    EXPECT_EQ(got.status.code, 400) << c.command;
    EXPECT_NE(got.status.text.find(c.text), std::string::npos) << c.command << ": " << got.status.text;
  }
}

TEST_F(IPPoolOperator, FailuresAnswerTheirCodeWithTheTableFormatAndTheLibrarysText) {
  const std::string id = createPool(range("10.0.0.1", "10.0.0.5"));
  const Outcome both = call("list_ip_pool", "<_1010>" + id + "</_1010><_2183>" + id + "</_2183>");
  EXPECT_EQ(both.status.code, 10309);
  EXPECT_EQ(both.status.text,
            "Invalid parameters specified : ip pool id and new_device_property can't be specified at same time");
  const Outcome again = call("create_ip_pool", "<_1657><_1010>" + id + "</_1010></_1657>");
  EXPECT_EQ(again.status.code, 10310);
  EXPECT_NE(again.status.text.find(id), std::string::npos) << "a code without a format keeps its text";
  // The pool has five addresses and six are asked for; the text counts the one that is short, not
  // the six.
  const Outcome none = call("allocate_ip", "<_1010>" + id + "</_1010><_2173>6</_2173>");
  EXPECT_EQ(none.status.code, 10308);
  EXPECT_EQ(none.status.text, "No free addresses in pool : Can't allocate 1 IP address(es)");
  EXPECT_EQ(call("destroy_ip_pool", "<_1010>00000000-0000-0000-0000-000000000009</_1010>").status.code, 10301);
}

TEST_F(IPPoolOperator, DefaultLeaseComesFromTheConfigurationSection) {
  const std::string id = createPool(range("10.0.0.1", "10.0.0.5"));
  const std::string allocate = "<_1010>" + id + "</_1010>";
  struct Case {
    const char* configuration;
    long long seconds;
  } cases[] = {
      {"<kxbagent><data><ip_poolm><configuration><default_allocation_timeout>90</default_allocation_timeout>"
       "</configuration></ip_poolm></data></kxbagent>",
       90},
      {"<kxbagent><data/></kxbagent>", 90},  // no section: the value stays
      {"<kxbagent><data><ip_poolm><configuration/></ip_poolm></data></kxbagent>", 30},  // no key: 0, the default
  };
  // The order of the cases matters: the second expects the 90 that the first set, and the last
  // brings back the 30 that the usage test counts on.
  for (const Case& c : cases) {
    configure(c.configuration);
    ASSERT_EQ(call("allocate_ip", allocate).status.kind, Kind::Result);
    EXPECT_EQ(leaseSeconds(), c.seconds) << c.configuration;
    // Frees the address for the next case and leaves no row behind, so leaseSeconds() finds only
    // the lease that case makes.
    ASSERT_EQ(call("release_ip", "<_1262>10.0.0.1</_1262>").status.kind, Kind::Ok);
  }
}

// Leases whose time is up are ended by the operator's timer, without any request: before
// a tick their rows stay (an allocation would take their addresses over); at the tick the
// rows go and their addresses are back in the pool's free ranges. A live lease stays.
TEST_F(IPPoolOperator, ATickEndsTheLeasesWhoseTimeIsUpAndFreesTheirAddresses) {
  restart();
  const std::string id = createPool(range("10.0.0.1", "10.0.0.5"));
  const Outcome brief = call("allocate_ip", "<_1010>" + id + "</_1010><_2173>3</_2173><_2172>3</_2172>");
  ASSERT_EQ(brief.status.kind, Kind::Result) << brief.text;
  ASSERT_EQ(call("allocate_ip", "<_1010>" + id + "</_1010><_2172>60</_2172>").status.kind, Kind::Result);
  const std::vector<std::string> all{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
  ASSERT_EQ(leased(), all);

  // One second has passed, so the brief leases still have two to go.
  step(kSweepSeconds);  // a tick before the three brief leases end
  EXPECT_EQ(leased(), all) << "swept before their end";
  EXPECT_EQ(freeRanges(), std::vector<std::string>{"10.0.0.5-10.0.0.5"});

  // The clock is now four seconds on, past the brief leases' end at three and far from the other's
  // at sixty.
  step(3);  // ended, and a tick
  EXPECT_EQ(leased(), std::vector<std::string>{"10.0.0.4"});
  EXPECT_EQ(freeRanges(), (std::vector<std::string>{"10.0.0.1-10.0.0.3", "10.0.0.5-10.0.0.5"}));
  const Outcome next = call("allocate_ip", "<_1010>" + id + "</_1010>");
  EXPECT_EQ(first(next.text, 1262), "10.0.0.1") << next.text;
}

// A sweep that fails (here its table is gone for a while) is a warning when the failures
// start and a notice when they end, not a line at every tick; a tick with nothing to sweep
// says nothing.
TEST_F(IPPoolOperator, AFailingSweepIsLoggedWhenItStartsAndWhenItEnds) {
  restart();
  std::vector<std::pair<int, std::string>> lines;
  LogSink::setCaptureHook([&](const LogRecord& record) {
    if (record.message.find("[ip_poolm]") != std::string_view::npos)
      lines.emplace_back(record.level, std::string(record.message));
  });
  // No commit is needed: RENAME TABLE commits by itself in MariaDB.
  const auto table = [](const char* from, const char* to) {
    KXBRdbmsTran tran;
    tran->Execute(std::string("RENAME TABLE ") + from + " TO " + to);
  };
  step(kSweepSeconds);
  EXPECT_TRUE(lines.empty()) << lines.front().second;

  // Three ticks fail and must give one line together. After the table is back, the first tick logs
  // the end of the failures and the second must stay silent, which makes two lines in all.
  table("IPPoolTempLease", "IPPoolTempLeaseAway");
  step(kSweepSeconds);
  step(kSweepSeconds);
  step(kSweepSeconds);
  table("IPPoolTempLeaseAway", "IPPoolTempLease");
  step(kSweepSeconds);
  step(kSweepSeconds);
  // The hook refers to the local vector, so it is removed before the ASSERT below, which could
  // leave the test early.
  LogSink::setCaptureHook({});
  ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines.back().second);
  EXPECT_EQ(lines[0].first, 3);
  EXPECT_NE(lines[0].second.find("can't end the leases whose time is up"), std::string::npos) << lines[0].second;
  EXPECT_EQ(lines[1].first, 4);
  EXPECT_NE(lines[1].second.find("ended again"), std::string::npos) << lines[1].second;
}

}  // namespace
}  // namespace KXB
