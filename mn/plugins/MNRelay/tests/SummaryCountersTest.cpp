// The summary's counters on their own: what each counts under which key, saturation of
// the amounts, the partition a path lies on, the walk up a path the node cannot resolve,
// what is asked of the nodes (and how often), the memory formulas, and the answer's
// byte-wise key order.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "KXBDiskCounter.h"
#include "KXBDiskLocations.h"
#include "KXBKeyCounter.h"
#include "KXBMemCounter.h"
#include "KXBMountPointChoice.h"
#include "KXBSaturatedSum.h"
#include "KXBStatusNames.h"
#include "KXBSummary.h"
#include "SummaryTestEnvs.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeTransport.h"
#include "kxb/KXBQoS.h"
#include "kxb/KXBVocCacheLocal.h"

namespace KXB {
namespace {

using namespace summarytest;
using Counts = KXBSummaryCounter::Counts;
// This value is both the marker for "no limit" and the ceiling of the sums: the tests expect
// kUnlimited - 1 plus 1 to read as unlimited, and unlimited plus 5 to stay unlimited. It is also
// written into configurations as text through std::to_string.
constexpr std::int64_t kUnlimited = KXBQoS::unlimited;

// A counter sees an environment only through the facts built here. They live for this one call, so
// nothing carries over from one environment to the next except what the counter itself keeps.
void addTo(KXBSummaryCounter& counter, const KXBEnvCache::EnvSP& env) {
  KXBEnvFacts facts(env);
  counter.add(facts);
}

// The counter is not cleared first, so the amounts add to whatever it already holds. A test that
// reuses a counter has to call clear() between two calls. The counts are returned as a copy and
// stay valid after the counter changes or goes away.
Counts countAll(KXBSummaryCounter& counter, const std::vector<KXBEnvCache::EnvSP>& envs) {
  for (const auto& e : envs) addTo(counter, e);
  return counter.getCounts();
}

// ---- status, alert, type, platform ---------------------------------------------------

class StatusNamesTest : public ::testing::Test {
 protected:
  // The names are held outside the fixture and are loaded once, so without this reset a test would
  // see the names an earlier test had loaded.
  void SetUp() override { resetStatusNamesForTesting(); }
  // Both steps are needed: the first takes the test's vocabulary away from the shared cache, the
  // second drops names already loaded from it. Otherwise "running" could leak into tests that run
  // later in the same process.
  void TearDown() override {
    vocCacheLocal()->setVocabulary(nullptr);
    resetStatusNamesForTesting();
  }
};

// Three vocabularies are set in turn with no reset between them. The first lacks the category, and
// that lookup must not be remembered as a finished load; the second is loaded; the third must then
// change nothing.
TEST_F(StatusNamesTest, StatusesAreNamedByTheVocabularyOnceItHasTheCategoryAndUnknownOtherwise) {
  const auto running = env(envXml("taluvenco", 1, 0, 6, ""));
  const auto odd = env(envXml("taluvenco", 2, 0, 42, ""));
  KXBStatusCounter counter;
  vocCacheLocal()->setVocabularyText("<vocabulary><category id=\"other\"/></vocabulary>");
  EXPECT_EQ((Counts{{"unknown", 2}}), countAll(counter, {running, odd})) << "no \"states\": all unknown";

  // Parameter 6 is listed twice on purpose, and parameter 3 carries no name at all. Status 42 is
  // not listed, so the second environment stays unknown.
  vocCacheLocal()->setVocabularyText(
      "<vocabulary><category id=\"states\"><parameter id=\"6\"><_1026>stopped</_1026></parameter>"
      "<parameter id=\"6\"><_1026>running</_1026></parameter><parameter id=\"3\"/></category></vocabulary>");
  // Without this the two unknowns counted above would remain, and the result would be three
  // unknown and one running.
  counter.clear();
  EXPECT_EQ((Counts{{"running", 1}, {"unknown", 1}}), countAll(counter, {running, odd}))
      << "the later of two parameters of one value wins; a value not listed is unknown";

  vocCacheLocal()->setVocabularyText(
      "<vocabulary><category id=\"states\"><parameter id=\"6\"><_1026>renamed</_1026></parameter></category></vocabulary>");
  EXPECT_EQ("running", statusName(6)) << "loaded once, never again";
}

// SetUp has dropped the names and nothing looks one up before the threads start, so the first load
// happens while they compete for it.
TEST_F(StatusNamesTest, ConcurrentFirstLookupsLoadOnceAndAllSeeTheNames) {
  vocCacheLocal()->setVocabularyText(
      "<vocabulary><category id=\"states\"><parameter id=\"6\"><_1026>running</_1026></parameter></category></vocabulary>");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&wrong] {
      // Status 6 must be named from the very first lookup: a thread that read the table before it
      // was filled would get "unknown" and be counted as wrong. Status 7 must stay unknown
      // throughout. The tally is atomic because all eight threads may add to it, and it is read
      // only after the joins.
      for (int i = 0; i < 200; ++i)
        if (statusName(6) != "running" || statusName(7) != "unknown") ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

// The last argument of envXml is the alert level. Levels 2 and 1 each count once as alerted, and
// the two environments without one add no key. Platform names are folded to lower case, so "Linux"
// and "LINUX" share a key, while an OS section without a platform counts as unknown.
TEST(SummaryCountersTest, AlertTypeAndPlatformCounters) {
  const std::vector<KXBEnvCache::EnvSP> envs{
      env(envXml("taluvenco", 1, 0, 6, "<OS><Platform>Linux</Platform></OS>", 2)),
      env(envXml("hemiradix", 2, 0, 6, "<OS><Platform>LINUX</Platform></OS>", 1)),
      env(envXml("taluvenco", 3, 0, 6, "<OS><Platform>Windows</Platform></OS>")),
      env(envXml("hwnode", 4, 0, 6, "<OS><Name>no platform</Name></OS>")),
  };
  KXBAlertedCounter alerted;
  EXPECT_EQ((Counts{{"alerted", 2}}), countAll(alerted, envs));
  KXBCtVtCounter types;
  EXPECT_EQ((Counts{{"hemiradix", 1}, {"hwnode", 1}, {"taluvenco", 2}}), countAll(types, envs));
  KXBOsCounter platforms;
  EXPECT_EQ((Counts{{"linux", 2}, {"unknown", 1}, {"windows", 1}}), countAll(platforms, envs));

  // An empty type name counts as unknown.
  KXBEnv untyped(*envs[0]);
  // The shared environments are const, so the type is emptied on a copy.
  untyped.setType(KXBEnvTypeName(std::string()));
  types.clear();
  EXPECT_EQ((Counts{{"unknown", 1}}), countAll(types, {std::make_shared<const KXBEnv>(untyped)}));
}

// Only a node with status 6 is counted, and its own type among the child types is ignored: "a",
// "b" and "hwnode" make two. One remaining type must be one of the two known ones. Two of whatever
// name are told apart by the OS name alone. None or three give no key.
TEST(SummaryCountersTest, NodeTechnologyByChildTypesStatusAndOSName) {
  const struct Case {
    const char* what;
    const char* type;
    int status;
    std::string childTypes;
    std::string osName;
    const char* key;  // null: not counted
  } cases[] = {
      {"containers", "hwnode", 6, "<_2153>hwnode</_2153><_2153>taluvenco</_2153>", "", "kx.hn.vt"},
      {"virtual machines", "hwnode", 6, "<_2153>hemiradix</_2153>", "", "hm.hn.vt"},
      {"one other type", "hwnode", 6, "<_2153>other</_2153>", "", nullptr},
      {"two, CloudLinux", "hwnode", 6, "<_2153>taluvenco</_2153><_2153>hemiradix</_2153>", "CloudLinux Server 7.9", "wyd.hn.vt"},
      {"two, the prefix without its blank", "hwnode", 6, "<_2153>taluvenco</_2153><_2153>hemiradix</_2153>", "CloudLinux Server", "ulno.hn.vt"},
      {"two, the prefix with its blank only", "hwnode", 6, "<_2153>a</_2153><_2153>b</_2153>", "CloudLinux Server ", "wyd.hn.vt"},
      {"two, another OS", "hwnode", 6, "<_2153>a</_2153><_2153>b</_2153><_2153>hwnode</_2153>", "rhel", "ulno.hn.vt"},
      {"two, no OS", "hwnode", 6, "<_2153>a</_2153><_2153>b</_2153>", "", "ulno.hn.vt"},
      {"three", "hwnode", 6, "<_2153>a</_2153><_2153>b</_2153><_2153>c</_2153>", "", nullptr},
      {"none but its own", "hwnode", 6, "<_2153>hwnode</_2153>", "", nullptr},
      {"no child types", "hwnode", 6, "", "", nullptr},
      {"not running", "hwnode", 3, "<_2153>taluvenco</_2153>", "", nullptr},
      {"not a node", "taluvenco", 6, "<_2153>taluvenco</_2153>", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty name leaves out the whole OS section, so these rows also cover a node whose
    // configuration has no OS data.
    const std::string os = c.osName.empty() ? "" : "<OS><Name>" + c.osName + "</Name></OS>";
    KXBVtCounter counter;
    addTo(counter, env(envXml(c.type, 1, 0, c.status, c.childTypes + os)));
    // A null key stands for an empty map: the node must leave no entry, not even one with a zero
    // amount.
    const Counts expected = c.key ? Counts{{c.key, 1}} : Counts{};
    EXPECT_EQ(expected, counter.getCounts());
  }
}

// Byte order puts "B" (0x42) before "_x" (0x5f), then "a" (0x61) and "b" (0x62). A locale-aware or
// case-blind order would give another answer text, and the comparison below is exact. The
// environments are added in a different order to show that insertion order does not matter.
TEST(SummaryCountersTest, AnswerEntriesComeInByteWiseKeyOrderWithTheirTypeNames) {
  KXBSummary summary;
  summary.counters.push_back(std::make_unique<KXBCtVtCounter>());
  for (const char* type : {"b", "a", "B", "_x"}) summary.add(env(envXml(type, 1, 0, 6, "")));
  KXBMessage answer;
  std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
  EXPECT_EQ(0, KXBSummary::Writer()(*it, summary));
  std::string text;
  answer.toText(text);
  EXPECT_EQ("<message><_1040>4</_1040>"
            "<_1029 type=\"env_vt_type\"><_1026>B</_1026><_1259>1</_1259></_1029>"
            "<_1029 type=\"env_vt_type\"><_1026>_x</_1026><_1259>1</_1259></_1029>"
            "<_1029 type=\"env_vt_type\"><_1026>a</_1026><_1259>1</_1259></_1029>"
            "<_1029 type=\"env_vt_type\"><_1026>b</_1026><_1259>1</_1259></_1029></message>",
            text);
  // The reset empties the counters but leaves them in the list, so the same summary can be filled
  // again; counters[0] is still valid on the check that follows.
  summary.reset();
  EXPECT_EQ(0, summary.count);
  EXPECT_TRUE(summary.counters[0]->getCounts().empty());
}

// ---- amounts ---------------------------------------------------------------------------

TEST(SummaryAmountsTest, SumsSaturateWithoutOverflow) {
  // Each row adds value to count in place. A negative result is treated as unlimited too: 1 + -2
  // would be -1 and becomes kUnlimited. INT64_MIN + -1 would wrap to a positive number if it were
  // simply added, which is undefined for signed integers.
  const struct Case {
    long long count;
    std::int64_t value;
    long long expected;
  } cases[] = {
      {0, 5, 5},
      {5, kUnlimited, kUnlimited},
      {kUnlimited, 5, kUnlimited},
      {kUnlimited - 1, 1, kUnlimited},
      {kUnlimited - 1, 2, kUnlimited},  // overflow
      {1, -2, kUnlimited},              // negative
      {INT64_MIN, -1, kUnlimited},      // negative overflow
  };
  for (const Case& c : cases) {
    long long count = c.count;
    addSaturated(count, c.value);
    EXPECT_EQ(c.expected, count) << c.count << " + " << c.value;
  }
  // Half of the 64-bit range times 3 does not fit, so the product must be capped before it is
  // formed.
  EXPECT_EQ(kUnlimited, productSaturated(INT64_MAX / 2, 3));
  EXPECT_EQ(kUnlimited, productSaturated(-1, 4096));
  EXPECT_EQ(4096, productSaturated(1, 4096));
  EXPECT_EQ(kUnlimited, sumSaturated(kUnlimited - 1, 1));
  // The second argument is a percentage: 100 at 150 percent is 150. Half the range at 300 percent
  // is one and a half times the range and is capped. Half of unlimited is still unlimited, so the
  // marker must not be scaled down into an ordinary amount.
  EXPECT_EQ(150, percentSaturated(100, 150));
  EXPECT_EQ(kUnlimited, percentSaturated(INT64_MAX / 2, 300)) << "beyond 64 bits, no undefined conversion";
  EXPECT_EQ(kUnlimited, percentSaturated(100, -5));
  EXPECT_EQ(kUnlimited, percentSaturated(kUnlimited, 50));
}

TEST(SummaryAmountsTest, APathLiesOnTheLongestMountPointAboveItElseOnTheGreatestMountPoint) {
  // A mount point has to lie above the path: "/data" is not above the path "/data", so "/" wins
  // there, yet it is chosen when nothing else is listed. The fallback compares unsigned bytes: in
  // "/\xc3" the byte 0xc3 would be negative as a signed char and sort below the letters. An empty
  // list gives an empty name.
  const struct Case {
    std::string path;
    std::vector<std::string> mountPoints;
    std::string expected;
  } cases[] = {
      {"/data/private/101/", {"/", "/data", "/datax"}, "/data"},
      {"/datax/1/", {"/data", "/datax", "/"}, "/datax"},
      {"/data", {"/data", "/"}, "/"},        // the whole path, not ending with '/': no match
      {"/data", {"/data"}, "/data"},         // nothing above it: the greatest of the node's
      {"/data/", {"/data/"}, "/data/"},      // the whole path, ending with '/': a match
      {"E:\\img/", {"C:\\", "D:\\"}, "D:\\"},  // no match: the byte-wise greatest
      {"E:\\img/", {"D:\\", "C:\\"}, "D:\\"},  // whatever the order listed
      {"/srv/x", {"/b", "/a/b/c", "/\xc3"}, "/\xc3"},  // greatest by bytes, not length nor signed char
      {"C:\\vm\\disk", {"C:\\", "C:\\vm"}, "C:\\vm"},
      {"/a/b/", {"/a", "/a/"}, "/a/"},       // equal matches: longer
      {"/a/b", {"/a/", "/a/"}, "/a/"},       // equal length: the first
      {"/x/", {""}, ""},                     // an empty mount point never ends with the separator
      {"/x/", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, findPartition(c.path, c.mountPoints)) << c.path;
}

TEST(SummaryAmountsTest, TheWalkUpAPathAsksEachAncestor) {
  // A trailing separator is dropped before the last part is cut: "/a/b/" gives "/a", not "/a/b".
  // The root is reached before the walk ends, since "/a" gives "/" and only "/" gives the empty
  // string. A relative name without a separator ends at once.
  const std::map<std::string, std::string> cases{
      {"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", ""}, {"a/b", "a"}, {"ab", ""}, {"", ""}, {"//", ""}};
  for (const auto& [path, parent] : cases) EXPECT_EQ(parent, KXBDiskLocations::parentOf(path)) << path;
}

// Scripted node answers; counts every question.
class ScriptedDisks : public KXBNodeDiskQuestions {
 public:
  // The question is tallied before the lookup, so failed calls count as well. A node without
  // scripted partitions answers -1, which plays the part of a node that cannot list its disks.
  int mountPoints(const KXBEID& node, std::vector<std::string>& points) override {
    ++mountQuestions[node];
    const auto found = partitions.find(node);
    if (found == partitions.end()) return -1;
    points = found->second;
    return 0;
  }
  // There are two kinds of failure. A path in failures returns the scripted outcome, as if the
  // node gave no answer; this is checked first and wins over paths. A path known to neither map
  // returns 2, the node's answer that it cannot resolve it, after which the ancestors are tried.
  int resolvePath(const KXBEID& node, const std::string& path, std::string& resolved) override {
    pathQuestions.push_back(node.toString() + " " + path);
    if (const auto failed = failures.find(path); failed != failures.end()) return failed->second;
    const auto found = paths.find(path);
    if (found == paths.end()) return 2;
    resolved = found->second;
    return 0;
  }
  std::map<KXBEID, std::vector<std::string>> partitions;
  // Keyed by path alone, so every node gives the same answer. The match is exact: an entry for
  // "/vz" does not resolve "/vz/private/101".
  std::map<std::string, std::string> paths;
  std::map<std::string, int> failures;  // path -> the question's outcome
  // Reading with [] adds a zero for a node that was never asked, which is what the checks for no
  // question rely on.
  std::map<KXBEID, int> mountQuestions;
  std::vector<std::string> pathQuestions;
};

// Takes the same small number that the tests give to envXml, so that partitions scripted here are
// found under the id of the node environment.
KXBEID eidOf(int n) {
  KXBEID eid;
  eid.fromString(eidText(n));
  return eid;
}

// Each call of count() plays one request with a new KXBDiskCounter, while locations_ lasts for the
// whole test. What a later call no longer asks was therefore remembered in locations_, and what it
// asks again was kept for one request only.
class DiskCounterTest : public ::testing::Test {
 protected:
  // Node 3 is left out on purpose, as it does not run and must not be asked.
  DiskCounterTest() {
    disks_.partitions[eidOf(1)] = {"/", "/vz", "/images"};
    disks_.partitions[eidOf(2)] = {"/", "/vz"};
  }
  // The nodes go into the list so that the counter can find the parent of each environment, but
  // only envs are counted. The order of the locals matters: the list is created before the counter
  // that refers to it and so outlives it.
  Counts count(const std::vector<KXBEnvCache::EnvSP>& envs) {
    std::vector<KXBEnvCache::EnvSP> all = nodes_;
    all.insert(all.end(), envs.begin(), envs.end());
    const auto list = summarytest::list(all);
    KXBDiskCounter counter(locations_, *list);
    return countAll(counter, envs);
  }
  static KXBEnvCache::EnvSP vm(int id, int node, const std::string& devices) {
    return env(envXml("hemiradix", id, node, 6, "<Devices>" + devices + "</Devices>"));
  }
  // An empty path or size leaves its element out altogether, which makes a disk that cannot be
  // placed or has no amount.
  static std::string disk(const std::string& path, const std::string& size) {
    std::string xml = "<Device><Kind>hard_disk</Kind>";
    if (!path.empty()) xml += "<ImagePath>" + path + "</ImagePath>";
    if (!size.empty()) xml += "<Value1>" + size + "</Value1>";
    return xml + "</Device>";
  }
  // The "$VEID" in the area is replaced by the container's own number, so container 101 lies at
  // "/vz/private/101" by default.
  static KXBEnvCache::EnvSP ct(int id, int node, const std::string& space, const std::string& area = "/vz/private/$VEID") {
    return env(envXml("taluvenco", id, node, 6,
                      "<Veid>" + std::to_string(id) + "</Veid><VEPrivateVar>" + area + "</VEPrivateVar><QoSes>" +
                          qos("diskspace", "", space) + "</QoSes>"));
  }

  // Must stay declared before locations_, which is built from a reference to it; members are
  // constructed in this order and destroyed in reverse.
  ScriptedDisks disks_;
  KXBDiskLocations locations_{disks_};
  std::vector<KXBEnvCache::EnvSP> nodes_{env(envXml("hwnode", 1, 0, 6, "")), env(envXml("hwnode", 2, 0, 6, "")),
                                         env(envXml("hwnode", 3, 0, 3, ""))};
};

TEST_F(DiskCounterTest, VirtualMachineDisksAndContainerSpaceAddUpPerPartition) {
  disks_.paths = {{"/images/vm1", "/images/vm1"}, {"/vz/private/101", "/vz/private/101"}};
  // Disk sizes are multiplied by 1024 and container space is taken as it is: (1000 + 24) * 1024 =
  // 1048576 on "/images", 2000 + 7 on "/vz". The disk without a path, the one without a size and
  // the network device add nothing. The key is the mount point only, so "/vz" of node 1 and of
  // node 2 share one entry.
  const Counts counts = count({
      vm(11, 1, disk("/images/vm1/a.hdd", "1000") + disk("/images/vm1/b.hdd", "24") + disk("", "5") + disk("/x", "") +
                    "<Device><Kind>network</Kind><ImagePath>/images</ImagePath></Device>"),
      ct(101, 1, "2000"),
      ct(102, 2, "7"),
  });
  // ct 102's path resolves nowhere on node 2 and is placed as given: on node 2's /vz.
  EXPECT_EQ((Counts{{"/images", 1048576}, {"/vz", 2007}}), counts);
}

TEST_F(DiskCounterTest, AnUnlimitedSpaceMakesItsPartitionUnlimitedForTheRestOfTheRequest) {
  disks_.paths = {{"/vz", "/vz"}};
  // The 10 before and the 5 after the unlimited container must both disappear into it, whatever
  // the order of adding.
  EXPECT_EQ((Counts{{"/vz", kUnlimited}}), count({ct(101, 1, "10"), ct(102, 1, std::to_string(kUnlimited)), ct(103, 1, "5")}));
}

TEST_F(DiskCounterTest, WhatWasLearntIsNotAskedAgainAndAFailedDiskListIsAskedOncePerRequest) {
  disks_.paths = {{"/vz", "/vz"}};
  count({ct(101, 1, "1"), ct(102, 1, "1")});
  // The first request's questions are the baseline; the same containers in a second request must
  // not raise it.
  const std::size_t pathQuestions = disks_.pathQuestions.size();
  count({ct(101, 1, "1"), ct(102, 1, "1")});
  EXPECT_EQ(1, disks_.mountQuestions[eidOf(1)]) << "partitions are asked once for the operator's life";
  EXPECT_EQ(pathQuestions, disks_.pathQuestions.size()) << "a second request asks about no path it saw";

  // Node 4 runs but cannot list its disks: asked once per request, never about paths.
  nodes_.push_back(env(envXml("hwnode", 4, 0, 6, "")));
  // Three containers share the failed node, and one question must serve them all. Their space is
  // left out rather than put on a guessed partition.
  EXPECT_EQ(Counts{}, count({ct(201, 4, "1"), ct(202, 4, "1"), ct(203, 4, "1")}));
  EXPECT_EQ(1, disks_.mountQuestions[eidOf(4)]);
  count({ct(201, 4, "1")});
  EXPECT_EQ(2, disks_.mountQuestions[eidOf(4)]) << "a failure is not remembered beyond its request";
  // Node 3 does not run, node 5 is unknown: never asked.
  EXPECT_EQ(Counts{}, count({ct(301, 3, "1"), ct(501, 5, "1")}));
  EXPECT_EQ(0, disks_.mountQuestions[eidOf(3)] + disks_.mountQuestions[eidOf(5)]);
  EXPECT_EQ(pathQuestions, disks_.pathQuestions.size());
}

TEST_F(DiskCounterTest, ResolutionsAreKeptPerNodeAndPath) {
  // The same path on two nodes: node 1 resolves it to /images, node 2 cannot resolve it.
  disks_.partitions[eidOf(2)] = {"/", "/images"};
  disks_.paths = {{"/vz/private/7", "/images/7"}};
  const Counts first = count({ct(7, 1, "3")});
  // The script does not tell nodes apart, so emptying it is what makes node 2 unable to resolve
  // the path. Were answers kept by path alone, the 4 would land on "/images" instead of "/".
  disks_.paths.clear();
  const Counts second = count({ct(7, 2, "4")});
  EXPECT_EQ((Counts{{"/images", 3}}), first);
  EXPECT_EQ((Counts{{"/", 4}}), second) << "node 2's path is its own, not node 1's answer";
}

TEST_F(DiskCounterTest, AnAmountUnderNoMountPointIsCountedOnTheNodesGreatestMountPoint) {
  // Node 2's drives are C:\ and D:\; its container and machine live on E:, which it
  // cannot resolve, so the paths are placed as given and lie under no mount point.
  disks_.partitions[eidOf(2)] = {"D:\\", "C:\\"};
  // "E:\img/7" and "E:\img\vm8.hdd" both fall to "D:\", the greater of the two drives: 40 + 2 *
  // 1024 = 2088. The container on node 1 shows that the fallback of one node does not touch
  // another's amounts.
  const Counts counts = count({ct(7, 2, "40", "E:\\img/$VEID"), vm(8, 2, disk("E:\\img\\vm8.hdd", "2")), ct(9, 1, "3")});
  EXPECT_EQ((Counts{{"/vz", 3}, {"D:\\", 40 + 2 * 1024}}), counts) << "nothing vanishes from the summary";
}

TEST_F(DiskCounterTest, AnUnresolvedPathIsPlacedByItsNearestAncestorTheNodeKnows) {
  disks_.paths = {{"/images", "/images"}};
  EXPECT_EQ((Counts{{"/images", 1024}}), count({vm(11, 1, disk("/images/missing/dir/a.hdd", "1"))}));
  // The questions go from the full path upwards and stop at the first one answered; "/" is not
  // asked once "/images" resolves.
  const std::vector<std::string> expected{
      eidOf(1).toString() + " /images/missing/dir/a.hdd", eidOf(1).toString() + " /images/missing/dir",
      eidOf(1).toString() + " /images/missing", eidOf(1).toString() + " /images"};
  EXPECT_EQ(expected, disks_.pathQuestions);
}

TEST_F(DiskCounterTest, ANodeThatGivesNoAnswerAboutAPathIsAskedNothingMoreInTheRequestAndNothingIsKept) {
  disks_.paths = {{"/vz", "/vz"}};
  const std::string node1 = eidOf(1).toString() + " ";
  int id = 100;
  for (const int failure : {kNodeTimeout, kNodeCancelled, kNodeUnreachable, kNodeBroken}) {
    SCOPED_TRACE(failure);
    // Every round needs a fresh path (110, 120, 130, 140), because the path resolved at the end of
    // a round is remembered and would not be asked about again.
    id += 10;
    const std::string path = "/vz/private/" + std::to_string(id);
    // Only this one path fails. Node 2's container has another path, so the failure cannot reach
    // it although the script is not split by node.
    disks_.failures = {{path, failure}};
    disks_.pathQuestions.clear();
    // Node 1 fails its first path: no ancestor is asked, nor its other container's path;
    // node 2 is asked as usual.
    EXPECT_EQ((Counts{{"/vz", 9}}), count({ct(id, 1, "5"), ct(id + 1, 1, "7"), ct(id + 2, 2, "9")}));
    // Node 2's questions are filtered out, leaving those put to node 1 in their order: exactly the
    // failed path and nothing after it.
    std::vector<std::string> asked;
    for (const std::string& question : disks_.pathQuestions)
      if (question.compare(0, node1.size(), node1) == 0) asked.push_back(question.substr(node1.size()));
    EXPECT_EQ(std::vector<std::string>{path}, asked);
    // The failure was not remembered: the next request asks again and places the space.
    disks_.failures.clear();
    disks_.pathQuestions.clear();
    EXPECT_EQ((Counts{{"/vz", 5}}), count({ct(id, 1, "5")}));
    // The three are the path, "/vz/private" and "/vz". Each round expects three again, so a
    // resolution is kept for the path that was looked up, not for the ancestors asked on the way.
    EXPECT_EQ(3u, disks_.pathQuestions.size()) << "the path and its ancestors up to /vz";
  }
}

// ---- memory ----------------------------------------------------------------------------

std::int64_t memoryOf(const std::string& platform, const std::string& mode, const std::string& qoses) {
  std::string config = "<OS><Platform>" + platform + "</Platform></OS><QoSes>" + qoses + "</QoSes>";
  if (!mode.empty()) config += "<SLMMode>" + mode + "</SLMMode>";
  KXBMemCounter counter;
  addTo(counter, env(envXml("taluvenco", 1, 0, 6, config)));
  const auto& counts = counter.getCounts();
  return counts.empty() ? -1 : counts.begin()->second;
}

TEST(SummaryMemoryTest, ContainerFormulasByPlatformAndMode) {
  const std::string U = std::to_string(kUnlimited);
  // The five buffers count by their last value and in bytes, while oomguarpages counts by its
  // first value and in pages: 15 + 10 * 4096 = 40975. Its last value is 0 so that reading the
  // wrong one would show.
  const std::string ubc = qos("kmemsize", "", "1") + qos("tcprcvbuf", "", "2") + qos("tcpsndbuf", "", "3") +
                          qos("dgramrcvbuf", "", "4") + qos("othersockbuf", "", "5") + qos("oomguarpages", "10", "0");
  const std::int64_t ubcAmount = 1 + 2 + 3 + 4 + 5 + 10 * 4096;
  // The pages are (1000 + 24) * 4096 = 4194304 bytes; an overcommit of 150 percent makes it
  // 6291456. The non-zero first value of physpages matters: with 0 there and privvmpages present,
  // the buffer sum is used instead.
  const std::string vswap = qos("physpages", "1", "1000") + qos("swappages", "", "24");
  // A missing entry means the container is not counted, unless one that is present is unlimited:
  // that alone settles the sum. In mode "all" the smaller limit holds, so 100 beats 40975. An
  // unknown platform counts as unlimited, but an empty one is not counted.
  const struct Case {
    const char* what;
    std::string platform, mode, qoses;
    std::int64_t amount;  // -1: not counted
  } cases[] = {
      {"windows", "Windows", "", qos("vprvmem", "", "300"), 300},
      {"windows 0 is unlimited", "windows", "", qos("vprvmem", "", "0"), kUnlimited},
      {"windows without vprvmem", "windows", "", "", -1},
      {"linux ubc sum", "Linux", "", ubc, ubcAmount},
      {"linux mode ubc", "linux", "ubc", ubc, ubcAmount},
      {"ubc sum with an entry missing", "linux", "", qos("kmemsize", "", "1"), -1},
      {"ubc sum with an unlimited entry", "linux", "", qos("kmemsize", "", "1") + qos("tcprcvbuf", "", U), kUnlimited},
      {"physpages 0 and privvmpages: ubc sum", "linux", "", ubc + qos("physpages", "0", "5") + qos("privvmpages", "", "1"), ubcAmount},
      {"vswap", "linux", "", vswap, (1000 + 24) * 4096},
      {"vswap overcommit 150", "linux", "", vswap + qos("vm_overcommit", "", "150"), (1000 + 24) * 4096 * 3 / 2},
      {"vswap unlimited swap", "linux", "", qos("physpages", "1", "1") + qos("swappages", "", U), kUnlimited},
      {"vswap overcommit beyond 64 bits", "linux", "", qos("physpages", "1", std::to_string(INT64_MAX / 8192)) +
                                                           qos("swappages", "", "0") + qos("vm_overcommit", "", "1000"), kUnlimited},
      {"vswap pages beyond 64 bits", "linux", "", qos("physpages", "1", std::to_string(INT64_MAX / 2)) + qos("swappages", "", "0"), kUnlimited},
      {"slm", "linux", "slm", qos("slmmemorylimit", "", "777"), 777},
      {"slm missing", "linux", "slm", "", -1},
      {"all: slm unlimited, ubc finite", "linux", "all", ubc + qos("slmmemorylimit", "", U), ubcAmount},
      {"all: both finite, the smaller", "linux", "all", ubc + qos("slmmemorylimit", "", "100"), 100},
      {"all: both unlimited", "linux", "all", qos("kmemsize", "", U) + qos("slmmemorylimit", "", U), kUnlimited},
      {"other mode", "linux", "xyz", ubc, -1},
      {"other platform", "solaris", "", "", kUnlimited},
      {"no platform", "", "", ubc, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.amount, memoryOf(c.platform, c.mode, c.qoses)) << c.what;
}

// One counter takes all five, so the formula has to be chosen anew for each container: the Linux
// one gives 1 by its slm limit, the Windows one 2 by vprvmem.
TEST(SummaryMemoryTest, MachinesAddTheirMemorySizeNodesNothingAndEachContainerItsOwnPlatform) {
  KXBMemCounter counter;
  addTo(counter, env(envXml("hemiradix", 1, 0, 6, "<MemorySize>512</MemorySize>")));
  addTo(counter, env(envXml("hemiradix", 2, 0, 6, "")));  // no size: nothing
  addTo(counter, env(envXml("hwnode", 3, 0, 6, "<OS><Platform>windows</Platform></OS>")));
  addTo(counter, env(envXml("taluvenco", 4, 0, 6, "<OS><Platform>linux</Platform></OS><QoSes>" + qos("slmmemorylimit", "", "1") + "</QoSes><SLMMode>slm</SLMMode>")));
  addTo(counter, env(envXml("taluvenco", 5, 0, 6, "<OS><Platform>windows</Platform></OS><QoSes>" + qos("vprvmem", "", "2") + "</QoSes>")));
  // The machine's size is scaled by 1048576, so the total is 536870912 + 1 + 2 = 536870915, all
  // under one key.
  EXPECT_EQ((Counts{{"mem_swap_commitment", 512LL * 1048576 + 1 + 2}}), counter.getCounts());
}

}  // namespace
}  // namespace KXB
