// The "summarym" operator as the host runs it: the real MNRelay.so (its updaters write the
// environments of the host's cache into the objects tree), requests through the router
// with a client identity, rights in the rights table of a fresh database per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KXBObjectsBelow.h"
#include "SummaryTestEnvs.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/KXBVocCacheLocal.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/objects/ObjectRight.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASSession.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace KXB {
namespace {

using namespace summarytest;
using Kind = KXBAnswerStatus::Kind;

constexpr uid_t kStranger = 4242;

// One summary of an answer: its count and "type/key" -> count.
struct Summary {
  int count = -1;
  std::map<std::string, long long> entries;
  bool operator==(const Summary&) const = default;
};

struct Outcome {
  KXBAnswerStatus status;
  std::string text;
  Summary nodes, others;
  bool hasSummary = false;
};

Summary readSummary(const KXBMessageIterator& answer, const char* name) {
  Summary summary;
  KXBMessageIterator at(answer);
  if (at.seek(std::string("summary/") + name) != 0) return summary;
  at.getValueInt(summary.count, 1040);
  for (int more = at.firstChild(1029); more == 0; more = at.nextSibling(1029)) {
    std::string key;
    std::int64_t count = 0;
    at.getValue(key, 1026);
    at.getValueInt64(count, 1259);
    summary.entries[at.getTypeName() + "/" + key] = count;
  }
  return summary;
}

void expectError(const Outcome& out, int code, const char* text) {
  EXPECT_EQ(Kind::Error, out.status.kind) << out.text;
  EXPECT_EQ(code, out.status.code);
  EXPECT_NE(std::string::npos, out.status.text.find(text)) << out.status.text;
  EXPECT_FALSE(out.hasSummary) << out.text;
}

KXBEID eidOf(int n) {
  KXBEID eid;
  eid.fromString(eidText(n));
  return eid;
}

class SummaryOperatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vocCacheLocal()->setVocabularyText(
        "<vocabulary><category id=\"states\"><parameter id=\"6\"><_1026>running</_1026></parameter>"
        "<parameter id=\"3\"><_1026>down</_1026></parameter></category></vocabulary>");
    plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/MNRelay.so");
  }
  static void TearDownTestSuite() {
    delete plugIn_;
    vocCacheLocal()->setVocabulary(nullptr);
  }
  void TearDown() override {
    drainRequests();
    KXBNodeDirectory::instance().setLocalEID(EID_LOCAL);
  }

  // Node 11 with a container that has an alert (101), a stopped one (102) and a virtual
  // machine (103); node 12, the own node, with a container (201). (Id 1 is EID_LOCAL.) The cache is emptied
  // first, so every environment is new and its updater writes it into this database.
  void feed() {
    envCache()->replaceAll({});
    const std::string linux = "<OS><Platform>Linux</Platform></OS>";
    ASSERT_EQ(0, envCache()->replaceAll(parseEnvs(
                     envXml("hwnode", 11, 0, 6, linux + "<_2153>taluvenco</_2153>") +
                     envXml("taluvenco", 101, 11, 6, linux + "<Veid>101</Veid>", 1) +
                     envXml("taluvenco", 102, 11, 3, linux + "<Veid>102</Veid>") +
                     envXml("hemiradix", 103, 11, 6, "<MemorySize>1</MemorySize>") +
                     envXml("hwnode", 12, 0, 6, linux) + envXml("taluvenco", 201, 12, 6, linux + "<Veid>201</Veid>"))));
    KXBNodeDirectory::instance().setLocalEID(eidOf(12));
  }

  static KXBGUID physicalRoot() {
    KXBRdbmsTran tran;
    BaseObject row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.type) == 6);
    EXPECT_TRUE(cursor.Fetch());
    tran.commit();
    return rdbmsGuidToGuid(row.id.Get());
  }

  static void grant(const std::string& sid, const KXBGUIDBase& object, int right) {
    KXBRdbmsTran tran;
    ObjectRight row;
    row.sid = sid;
    row.object = guidToRDBMSGuid(object);
    row.rightId = right;
    tran->Insert(row);
    tran.commit();
  }

  static Outcome call(const std::string& body, uid_t uid = geteuid()) {
    KXBMessage request;
    EXPECT_EQ(0, request.fromText("<body>" + body + "</body>"));
    boost::intrusive_ptr<KXBTestReplySink> sink(new KXBTestReplySink);
    dispatchRequest(makeRequest("summarym", "get_summary", &request), KXBClientIdentity{uid, getegid(), getpid()}, sink);
    EXPECT_TRUE(sink->wait());
    Outcome out{sink->status(), sink->answerText(), {}, {}, false};
    KXBMessage answer;
    EXPECT_EQ(0, answer.fromText(out.text));
    const std::unique_ptr<const KXBMessageIterator> it(std::as_const(answer).getIterator());
    out.hasSummary = it->hasChild("summary") == 0;
    out.nodes = readSummary(*it, "hn_summary");
    out.others = readSummary(*it, "ct_summary");
    return out;
  }
  static Outcome summaryOf(const KXBGUIDBase& filter, uid_t uid = geteuid()) {
    return call("<_1010>" + filter.toString() + "</_1010>", uid);
  }

  KXBTestDatabase database_;
  static KXBTestPlugIn* plugIn_;
};
KXBTestPlugIn* SummaryOperatorTest::plugIn_ = nullptr;

// First in the file: in a process of its own (as ctest runs each test) the host's cache
// has never been fed, so there is no environment list.
TEST_F(SummaryOperatorTest, WithoutTheHostsEnvironmentListAnswersError1) {
  if (envCache()->getEnvList()) GTEST_SKIP() << "the cache was fed by an earlier test of this process";
  expectError(summaryOf(KXBGUID(0, 7)), 1, "environment list");
}

TEST_F(SummaryOperatorTest, AnUnreadableFilterAnswers400AndNoSummary) {
  feed();
  for (const std::string& body : {std::string(), std::string("<_1010>not an id</_1010>")})
    expectError(call(body), 400, "summary filter format is invalid");
}

TEST_F(SummaryOperatorTest, TheHostsUserCountsEverythingBelowTheFilterButTheOwnNode) {
  feed();
  const Summary rootNodes{1, {{"env_status_type/running", 1}, {"env_vt_type/kx.hn.vt", 1}, {"env_platform_type/linux", 1}}};
  const Summary rootOthers{4,
                           {{"env_status_type/running", 3},
                            {"env_status_type/down", 1},
                            {"env_vt_type/taluvenco", 3},
                            {"env_vt_type/hemiradix", 1},
                            {"env_alerted_type/alerted", 1},
                            {"env_platform_type/linux", 3},
                            {"env_platform_type/unknown", 1},  // the machine names no OS
                            {"ve_memory_type/mem_swap_commitment", 1048576}}};
  Outcome out = summaryOf(physicalRoot());
  ASSERT_EQ(Kind::Result, out.status.kind) << out.text;
  EXPECT_EQ(rootNodes, out.nodes) << out.text;
  EXPECT_EQ(rootOthers, out.others) << out.text;

  // A node given as filter counts itself with what lies below it; the own node never.
  out = summaryOf(eidOf(11));
  EXPECT_EQ(1, out.nodes.count) << out.text;
  EXPECT_EQ(3, out.others.count) << out.text;
  out = summaryOf(eidOf(12));
  EXPECT_EQ(0, out.nodes.count) << out.text;
  EXPECT_EQ(1, out.others.count) << out.text;

  // Nothing below (a container) and nothing at all: only the counts, 0.
  out = summaryOf(KXBGUID(0, 99));
  EXPECT_EQ((Summary{0, {}}), out.nodes) << out.text;
  EXPECT_EQ((Summary{0, {}}), out.others) << out.text;
}

TEST_F(SummaryOperatorTest, AChangedEnvironmentIsCountedByItsNewConfigurationAndAnUnchangedOneAsBefore) {
  // The node's cache keeps each environment's parsed configuration: a report that
  // changes one container's platform, mode and limits must show in the next summary,
  // through putEnv and through a whole report alike.
  feed();
  const std::string linux = "<OS><Platform>Linux</Platform></OS>";
  const auto container = [](int id, int status, const std::string& config, int alert = 0) {
    return parseEnvs(envXml("taluvenco", id, 11, status, config, alert)).front();
  };
  ASSERT_EQ(0, envCache()->putEnv(container(102, 3,
                                            "<OS><Platform>Windows</Platform></OS><Veid>102</Veid><QoSes>" +
                                                qos("vprvmem", "", "4096") + "</QoSes>")));
  Outcome out = summaryOf(eidOf(11));
  ASSERT_EQ(Kind::Result, out.status.kind) << out.text;
  EXPECT_EQ(1, out.others.entries.at("env_platform_type/windows")) << out.text;
  EXPECT_EQ(1, out.others.entries.at("env_platform_type/linux")) << out.text;
  EXPECT_EQ(1048576 + 4096, out.others.entries.at("ve_memory_type/mem_swap_commitment")) << out.text;

  std::vector<KXBEnv> report;
  for (const auto& [eid, env] : envCache()->getEnvList()->getEnvs()) report.push_back(*env);
  for (KXBEnv& env : report)
    if (env.getEID() == KXBEID(eidOf(101)))
      env = container(101, 6,
                      linux + "<Veid>101</Veid><SLMMode>slm</SLMMode><QoSes>" + qos("slmmemorylimit", "", "2048") +
                          "</QoSes>",
                      1);
  ASSERT_EQ(0, envCache()->replaceAll(report));
  out = summaryOf(eidOf(11));
  ASSERT_EQ(Kind::Result, out.status.kind) << out.text;
  EXPECT_EQ(1, out.others.entries.at("env_platform_type/windows")) << out.text;
  EXPECT_EQ(1, out.others.entries.at("env_platform_type/linux")) << out.text;
  EXPECT_EQ(1048576 + 4096 + 2048, out.others.entries.at("ve_memory_type/mem_swap_commitment")) << out.text;
}

TEST_F(SummaryOperatorTest, AnotherCallerCountsOnlyWhatTheRightsTableGrantsIt) {
  feed();
  const std::string stranger = "uid:" + std::to_string(kStranger);
  const KXBGUID root = physicalRoot();
  EXPECT_EQ(0, summaryOf(root, kStranger).others.count) << "no grant: nothing";

  grant(stranger, eidOf(101), 60);  // another right
  grant("uid:1", eidOf(102), kSummaryRight);  // another caller
  EXPECT_EQ(0, summaryOf(root, kStranger).others.count);

  grant(stranger, eidOf(101), kSummaryRight);
  Outcome out = summaryOf(root, kStranger);
  EXPECT_EQ(0, out.nodes.count) << out.text;
  EXPECT_EQ(1, out.others.count) << out.text;

  // A grant on node 11 holds below it; the node itself is counted only through the grant
  // below the filter, never as the filter without the right on it.
  grant(stranger, eidOf(11), kSummaryRight);
  out = summaryOf(root, kStranger);
  EXPECT_EQ(1, out.nodes.count) << out.text;
  EXPECT_EQ(3, out.others.count) << out.text;
  out = summaryOf(eidOf(11), kStranger);  // now with the right on the filter itself
  EXPECT_EQ(1, out.nodes.count) << out.text;
  EXPECT_EQ(3, out.others.count) << out.text;
}

TEST_F(SummaryOperatorTest, ObjectsThatAreNoEnvironmentChangeNoCount) {
  feed();
  {
    KXBRdbmsTran tran;
    BaseObject pool;
    pool.id = guidToRDBMSGuid(KXBGUID(0x7001, 1));
    pool.type = 7;
    pool.parent = guidToRDBMSGuid(eidOf(11));
    tran->Insert(pool);
    tran.commit();
  }
  EXPECT_EQ(3, summaryOf(eidOf(11)).others.count);
}

// The objects below the filter are one statement, which is its own snapshot: the summary
// opens no transaction around it (two more round trips to the server per request).
TEST_F(SummaryOperatorTest, ASummaryOfTheHostsUserReadsInOneStatementWithoutATransaction) {
  feed();
  const KXBGUID root = physicalRoot();
  ASSession admin(database_.settings());  // autocommit: it opens none either
  const auto transactionsBegun = [&admin] {
    ASInt64 begun;
    ASCursor cursor(admin, "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'COM_BEGIN'",
                    {}, {&begun});
    EXPECT_TRUE(cursor.Fetch());
    return begun.Get();
  };
  const Outcome first = summaryOf(root);
  // The counter is the server's, and other tests may run beside this one: a summary that
  // opens a transaction adds one every time, so one request that adds none shows it.
  long long fewest = -1;
  Outcome again;
  for (int attempt = 0; attempt < 50 && fewest != 0; ++attempt) {
    const long long before = transactionsBegun();
    again = summaryOf(root);
    const long long begun = transactionsBegun() - before;
    if (fewest < 0 || begun < fewest) fewest = begun;
  }
  EXPECT_EQ(fewest, 0);
  ASSERT_EQ(Kind::Result, again.status.kind) << again.text;
  EXPECT_EQ(first.nodes, again.nodes);
  EXPECT_EQ(first.others, again.others);
  EXPECT_EQ(4, again.others.count) << again.text;
}

TEST_F(SummaryOperatorTest, ADatabaseFailureAnswers3101AndNoSummary) {
  feed();
  {
    KXBRdbmsTran tran;
    tran->Execute("DROP VIEW vSecurity");
    tran.commit();
  }
  // The database's own words (which name the view) stay in the host's log.
  const Outcome out = summaryOf(physicalRoot(), kStranger);
  expectError(out, 3101, "the database failed the request");
  EXPECT_EQ(out.status.text.find("vSecurity"), std::string::npos) << out.status.text;
}

TEST_F(SummaryOperatorTest, ConcurrentRequestsEachAnswerTheCountsOfTheirOwnFilter) {
  feed();
  const KXBGUIDBase filters[] = {physicalRoot(), eidOf(11), eidOf(12), KXBGUID(0, 99)};
  const int expected[] = {4, 3, 1, 0};
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 16; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const int which = (t + i) % 4;
        Outcome out = summaryOf(filters[which]);
        if (out.others.count != expected[which] ||
            out.others.entries["env_vt_type/taluvenco"] + out.others.entries["env_vt_type/hemiradix"] != expected[which])
          ++wrong;
      }
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(0, wrong.load());
}

// Node 11 as a scripted node with the partitions "/" and "/vz", answering realpath by the
// given script, reached through the node directory for as long as it lives.
struct DiskNode {
  explicit DiskNode(KXBScriptedNode::Script realpath) {
    node.script("computerm", "get_disks",
                {KXBScriptedNode::Behaviour::Answer,
                 "<answer><disk><name>sda</name><partition><device>/dev/sda1</device><mount_point>/</mount_point>"
                 "</partition><partition><device>/dev/sda2</device><mount_point>/vz</mount_point></partition></disk></answer>",
                 {}});
    node.script("filer", "realpath", std::move(realpath));
    KXBNodeDirectory::instance().addSlave(eidOf(11), new KXBUnixNodeTransport(node.socketPath()));
  }
  ~DiskNode() { KXBNodeDirectory::instance().shutdown(); }
  std::size_t callsOf(const std::string& command) const {
    std::size_t count = 0;
    for (const std::string& call : node.calls())
      if (call.find("<" + command) == 0) ++count;
    return count;
  }
  // The node and its two containers below /vz/private, of 2000 and 30 units of disk space.
  static std::string envs() {
    const std::string container = "<VEPrivateVar>/vz/private/$VEID</VEPrivateVar><QoSes>";
    return envXml("hwnode", 11, 0, 6, "") +
           envXml("taluvenco", 101, 11, 6, "<Veid>101</Veid>" + container + qos("diskspace", "", "2000") + "</QoSes>") +
           envXml("taluvenco", 102, 11, 6, "<Veid>102</Veid>" + container + qos("diskspace", "", "30") + "</QoSes>");
  }

  KXBTempFolder folder{"kxbsumnode"};
  KXBScriptedNode node{folder.file("node.sock")};
};

TEST_F(SummaryOperatorTest, DiskSpaceIsPlacedOnThePartitionsTheNodeReportsAndAskedOnce) {
  DiskNode disks({KXBScriptedNode::Behaviour::Answer, "<answer><path>/vz/private</path></answer>", {}});
  envCache()->replaceAll({});
  ASSERT_EQ(0, envCache()->replaceAll(parseEnvs(DiskNode::envs())));
  for (int round = 0; round < 2; ++round) {
    Outcome out = summaryOf(eidOf(11));
    EXPECT_EQ(2030, out.others.entries["ve_disk_type//vz"]) << out.text;
  }
  // One disk list, and per container one question about its path, however many requests.
  EXPECT_EQ(1u, disks.callsOf("get_disks"));
  EXPECT_EQ(2u, disks.callsOf("realpath"));
}

TEST_F(SummaryOperatorTest, ANodeThatBreaksOffAPathQuestionIsAskedOncePerRequestAndNotTakenAtItsWord) {
  DiskNode disks({KXBScriptedNode::Behaviour::CloseWithoutAnswer, "", {}});
  envCache()->replaceAll({});
  ASSERT_EQ(0, envCache()->replaceAll(parseEnvs(DiskNode::envs())));
  for (std::size_t round = 1; round <= 2; ++round) {
    Outcome out = summaryOf(eidOf(11));
    EXPECT_EQ(0u, out.others.entries.count("ve_disk_type//vz")) << out.text;
    EXPECT_EQ(round, disks.callsOf("realpath")) << "one question per request, no ancestor, no other container";
  }
}

TEST_F(SummaryOperatorTest, SecurityIdsAreBoundValuesNotSQL) {
  feed();
  const KXBGUID root = physicalRoot();
  grant("it's", eidOf(101), kSummaryRight);
  grant("x') OR ('1'='1", eidOf(102), kSummaryRight);
  EXPECT_EQ(std::vector<KXBGUID>{KXBGUID(eidOf(101).first(), eidOf(101).second())}, objectsBelow(root, false, {"it's"}));
  EXPECT_EQ(std::vector<KXBGUID>{KXBGUID(eidOf(102).first(), eidOf(102).second())}, objectsBelow(root, false, {"x') OR ('1'='1"}));
  EXPECT_TRUE(objectsBelow(root, false, {"' OR 1=1 -- "}).empty());
  EXPECT_TRUE(objectsBelow(root, false, {}).empty()) << "no ids: no grants";
}

}  // namespace
}  // namespace KXB
