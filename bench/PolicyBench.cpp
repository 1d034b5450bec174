// Effective policies for a tree of containers (10,000 unless told; 19 slave nodes under the
// global scope, the containers spread over them) with 100 policies, computed and saved
// through KXBPolicyMLocal beside the set-based SQL that reads and writes the same rows
// (aim: within 2, and under 2 s for the first computation of 10,000): the first
// computation from the global scope, the same once more with nothing changed, and a
// reassignment at one slave; per object times show the cost is linear in the objects read
// (run it at 10,000 and at 100,000: aim within 1.5 of each other). Then a change at the
// global scope through the "policym" operator, as a client sends it, while another client
// reads one container's effective policy every few milliseconds: its time beside the
// set-based SQL (aim: within 2), and the reader's worst wait (aim: under 100 ms). Then one push of
// the pending effective policies (every container's) to the slaves as scripted nodes
// answering ok, beside the bare SQL that reads the same rows and marks them synchronised.
// Prints the ratios with their aims, and rules per second. Its own private database.
// Beside each first computation: a report that adds 10,000 containers below one node, as
// the "policym" operator meets it: the containers' rows as the mirror wrote them, their
// 10,000 creation events, then the tick that computes them; its time beside the first
// computation's (aim: within 2).
// Usage: policy_bench [containers, default 10000]
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchDatabase.h"
#include "KXBPolicyMOperatorPrototype.h"
#include "kxb/Clock.h"
#include "kxb/KXBEnvStatusEvent.h"
#include "kxb/KXBEventBus.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/objects/vParents.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "schema/policies/EffectivePolicyRule.h"
#include "sqbind/ASChunks.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASUpdater.h"
#include "sqbind/ASVStr.h"

namespace {

using Clock = std::chrono::steady_clock;
using KXB::KXBGUID;

constexpr int kSlaves = 19;
int kContainers = 10000;  // spread over the slaves; the first argument may change it
constexpr int kPolicies = 100;
constexpr int kRulesPerPolicy = 5;
constexpr int kReportContainers = 10000;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Called as the host's own user: every right.
class BenchPolicyMLocal : public KXB::KXBPolicyMLocal {
 public:
  using KXB::KXBPolicyMLocal::KXBPolicyMLocal;

 protected:
  std::optional<uid_t> callerUid() const override { return ::geteuid(); }
};

void insertObject(KXB::KXBRdbmsTran& tran, const KXBGUID& id, int type, const KXBGUID& parent) {
  const ASGuid idValue(KXB::guidToRDBMSGuid(id)), parentValue(KXB::guidToRDBMSGuid(parent));
  const ASInt typeValue(type);
  tran->Execute("INSERT INTO BaseObject (id, type, parent) VALUES (?, ?, ?)", {idValue, typeValue, parentValue});
}

void insertAssignment(KXB::KXBRdbmsTran& tran, const KXBGUID& object, const KXBGUID& policy, int flag) {
  const ASGuid objectValue(KXB::guidToRDBMSGuid(object)), policyValue(KXB::guidToRDBMSGuid(policy));
  const ASInt flagValue(flag), ordinal(0);
  tran->Execute("INSERT INTO PolicyAssignment (object, policy, flag, ordinal) VALUES (?, ?, ?, ?)",
                {objectValue, policyValue, flagValue, ordinal});
}

long long pendingCount() {
  KXB::KXBRdbmsTran tran;
  EffectivePolicyAssignment row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.syncCount) >= 0);
  long long count = 0;
  while (cursor.Fetch()) ++count;
  return count;
}

// What a push reads and writes, by bare SQL: the pending rows below each slave, their
// rules a chunk of ids per statement as the push reads them, then every one marked
// synchronised a chunk per statement as the answers do. Returns the rules read.
long long barePush(const std::vector<KXBGUID>& slaves) {
  constexpr std::size_t kChunk = KXB::PolicyCode::kIdsPerStatement;
  long long rules = 0;
  KXB::KXBRdbmsTran tran;
  for (const KXBGUID& slave : slaves) {
    std::vector<Guid> ids;
    {
      EffectivePolicyAssignment row;
      vParents below;
      ASCursor cursor(*tran);
      cursor.Filter()
          .Project({row.Attr(row.id), row.Attr(row.object)})
          .Where(below.Attr(below.ancestor) == KXB::guidToRDBMSGuid(slave) &&
                 row.Attr(row.object) == below.Attr(below.object) && row.Attr(row.syncCount) >= 0);
      while (cursor.Fetch()) ids.push_back(row.id.Get());
    }
    EffectivePolicyRule rule;
    forEachChunk(ids, kChunk, [&](std::span<const Guid> chunk) {
      ASCursor rulesCursor(*tran);
      rulesCursor.Filter()
          .Project({rule.Attr(rule.effectivePolicy), rule.Attr(rule.name), rule.Attr(rule.value)})
          .Where(rule.Attr(rule.effectivePolicy).In(chunk));
      while (rulesCursor.Fetch()) ++rules;
    });
    forEachChunk(ids, kChunk, [&](std::span<const Guid> chunk) {
      EffectivePolicyAssignment row;
      ASUpdater(*tran, row).Set(row.Attr(row.syncCount), -1).Where(row.Attr(row.id).In(chunk)).Execute();
    });
  }
  tran.commit();
  return rules;
}

void markPending() {
  KXB::KXBRdbmsTran tran;
  tran->Execute("UPDATE EffectivePolicyAssignment SET syncCount = 0");
  tran.commit();
}

// Objects with their computed effective policies, as the library stored them.
struct Computed {
  KXBGUID object;
  KXB::KXBPolicyCommon::EffectiveRuleMap rules;
};

std::vector<Computed> loadComputed(const std::vector<KXBGUID>& objects) {
  KXB::KXBPolicyCommon::EffectivePolicies stored;
  {
    KXB::KXBRdbmsTran tran;
    KXB::KXBPolicyCommon::loadEffectivePolicies(tran, objects, stored);
  }
  std::vector<Computed> computed;
  for (auto& [object, rules] : stored) computed.push_back({object, std::move(rules)});
  return computed;
}

void deleteComputed() {
  KXB::KXBRdbmsTran tran;
  tran->Execute("DELETE FROM EffectivePolicyAssignment");
  tran.commit();
}

// The "policym" operator running on the host's loop under a stepped clock (its timer ticks
// only when the bench steps the clock), its requests sent as a client's.
class PolicyOperator {
 public:
  PolicyOperator() {
    KXB::Clock::setOverride(KXB::Clock::clock::from_time_t(1800000000));
    KXB::KXBMessage configuration;
    if (configuration.fromText("<kxbagent><data/></kxbagent>") != 0) throw std::runtime_error("bad configuration");
    KXB::configureOperators(configuration);
  }
  ~PolicyOperator() {
    KXB::drainRequests();
    KXB::shutdownOperators();
    KXB::hostEventLoop().runDue();
    KXB::Clock::clearOverride();
  }
  PolicyOperator(const PolicyOperator&) = delete;
  PolicyOperator& operator=(const PolicyOperator&) = delete;

  // A report adding containers below one node: the node (with its policy and its effective
  // policy) is there before; the containers' rows are written as the mirror writes them,
  // untimed; timed are their creation events and the operator's next tick. Then all of it
  // is removed. Seconds from the first event to the end of the tick.
  double reportOfNewContainers(BenchPolicyMLocal& local, const KXBGUID& policy, int containers) {
    const KXBGUID node(0xC0, 0x1);
    std::vector<KXBGUID> added;
    {
      KXB::KXBRdbmsTran tran;
      insertObject(tran, node, 1, KXB::getGlobalScope());
      insertAssignment(tran, node, policy, 0);
      tran.commit();
    }
    if (local.generateEffectivePolicy(node) != 0) throw std::runtime_error("can't compute the node");
    {
      KXB::KXBRdbmsTran tran;
      for (int c = 0; c < containers; ++c) {
        added.emplace_back().generate();
        insertObject(tran, added.back(), 2, node);
      }
      tran.commit();
    }
    const Clock::time_point start = Clock::now();
    for (const KXBGUID& container : added) {
      KXB::KXBEnvStatusEvent event;
      event.eid = KXB::KXBEID(container);
      event.parent = KXB::KXBEID(node);
      event.newStatus = KXB::KXBEnvStatus(6);
      KXB::KXBMessage message("events");
      if (KXB::KXBEnvStatusEvent::writeMessage(message, event) != 0) throw std::runtime_error("can't write an event");
      KXB::KXBEventBus::local().publish(KXB::KXBEnvStatusEvent::subscriptionName, message);
    }
    KXB::hostEventLoop().runDue();
    KXB::Clock::advance(std::chrono::seconds(KXB::KXBPolicyMOperatorPrototype::kTickSeconds));
    KXB::hostEventLoop().runDue();
    const double took = seconds(start);
    const std::size_t present = loadComputed(added).size();
    if (present != added.size())
      throw std::runtime_error("only " + std::to_string(present) + " of the new containers have an effective policy");
    KXB::KXBRdbmsTran tran;
    const ASGuid nodeValue(KXB::guidToRDBMSGuid(node));
    tran->Execute("DELETE FROM BaseObject WHERE parent = ? OR id = ?", {nodeValue, nodeValue});
    tran.commit();
    return took;
  }

  struct ChangeBesideReader {
    double change = 0;      // seconds from the request to its answer
    double worstRead = 0;   // the longest a read waited for its answer meanwhile
    std::size_t reads = 0;  // answered meanwhile
  };

  // The global scope's assignments replaced by policy (override flag set), while another
  // client reads the effective policy of read every few milliseconds, as a client that
  // watches it would, until the change is answered.
  ChangeBesideReader changeBesideReader(const KXBGUID& policy, const KXBGUID& read) {
    ChangeBesideReader measured;
    std::atomic<bool> changing{true};
    std::thread reader([&] {
      while (changing.load()) {
        const Clock::time_point start = Clock::now();
        ask("get_effective_policy", "<_2285>" + read.toString() + "</_2285>");
        measured.worstRead = std::max(measured.worstRead, seconds(start));
        ++measured.reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const Clock::time_point start = Clock::now();
    try {
      ask("set_policy_assignment", "<_1010>" + KXB::getGlobalScope().toString() + "</_1010><_2278><_1010>" +
                                       policy.toString() + "</_1010><_2281>1</_2281></_2278>");
    } catch (...) {
      changing = false;
      reader.join();
      throw;
    }
    measured.change = seconds(start);
    changing = false;
    reader.join();
    return measured;
  }

 private:
  // Sends command with body as the host's own user would and waits for a good answer.
  static void ask(const std::string& command, const std::string& body) {
    KXB::KXBMessage message;
    if (message.fromText("<body>" + body + "</body>") != 0) throw std::runtime_error("bad body of " + command);
    boost::intrusive_ptr<KXB::KXBTestReplySink> sink(new KXB::KXBTestReplySink);
    KXB::dispatchRequest(KXB::makeRequest("policym", command, &message),
                         KXB::KXBClientIdentity{::geteuid(), ::getegid(), ::getpid()}, sink);
    // A change over 100,000 containers on a loaded machine may outlast one wait.
    bool answered = false;
    for (int waits = 0; !answered && waits < 10; ++waits) answered = sink->wait();
    if (!answered) throw std::runtime_error(command + " not answered");
    if (sink->status().kind == KXB::KXBAnswerStatus::Kind::Error)
      throw std::runtime_error(command + " failed: " + sink->status().text);
  }
};

// The object and those whose parent it is (the bench's tree has two levels below it).
std::vector<KXBGUID> objectsBelow(const KXBGUID& top) {
  std::vector<KXBGUID> below{top};
  KXB::KXBRdbmsTran tran;
  BaseObject row;
  ASCursor cursor(*tran);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.parent) == KXB::guidToRDBMSGuid(top));
  while (cursor.Fetch()) below.push_back(KXB::rdbmsGuidToGuid(row.id.Get()));
  return below;
}

// A computation by set-based SQL on a connection of its own, in the client library's text
// protocol: one statement each for the subtree, its assignments, their policies' rules and
// the stored effective policies (all below the top by the ancestors table), then the
// replaced rows deleted by one statement and the new ones inserted 1,000 rows a statement,
// in one transaction. The rows written are the ones given (computed by the library).
class BareSql {
 public:
  explicit BareSql(const KXB::KXBRdbmsSettings& settings) : mysql_(mysql_init(nullptr)) {
    if (!mysql_real_connect(mysql_, nullptr, settings.user.c_str(), nullptr, settings.database.c_str(), 0,
                            settings.socket.c_str(), 0))
      throw std::runtime_error(mysql_error(mysql_));
  }
  ~BareSql() { mysql_close(mysql_); }
  BareSql(const BareSql&) = delete;
  BareSql& operator=(const BareSql&) = delete;

  // The server's statistics of the tree as a server that has held it a while has them
  // (a bulk insert leaves them as they were before it until the server's own recount).
  void analyze() { run("ANALYZE TABLE BaseObject, ObjectAncestor, PolicyAssignment"); }

  void compute(const KXBGUID& top, const std::vector<Computed>& written) {
    const std::string x = literal(top);
    const std::string subtree = "(SELECT " + x + " UNION ALL SELECT object FROM ObjectAncestor WHERE ancestor = " + x + ")";
    run("START TRANSACTION");
    run("SELECT b.id, b.parent FROM BaseObject b WHERE b.id IN " + subtree);
    run("SELECT p.object, p.policy, p.flag FROM PolicyAssignment p WHERE p.object IN " + subtree +
        " ORDER BY p.object, p.ordinal, p.seq");
    run("SELECT r.policy, r.name, r.value FROM PolicyRule r WHERE r.policy IN (SELECT p.policy FROM PolicyAssignment p "
        "WHERE p.object IN " + subtree + ")");
    run("SELECT e.object, r.name, r.value, r.flag FROM EffectivePolicyAssignment e LEFT JOIN EffectivePolicyRule r "
        "ON r.effectivePolicy = e.id WHERE e.object IN " + subtree);
    std::vector<std::string> ids;
    for (std::size_t at = 0; at < written.size(); at += kRows) {
      std::string del = "DELETE FROM EffectivePolicyAssignment WHERE object IN (";
      std::string rows = "INSERT INTO EffectivePolicyAssignment (id, object, syncCount) VALUES ";
      std::string rules = "INSERT INTO EffectivePolicyRule (name, effectivePolicy, value, flag) VALUES ";
      bool anyRule = false;
      for (std::size_t i = at; i < std::min(written.size(), at + kRows); ++i) {
        KXBGUID id;
        id.generate();
        const std::string object = literal(written[i].object), idText = literal(id);
        del += (i > at ? ", " : "") + object;
        rows += (i > at ? ", (" : "(") + idText + ", " + object + ", 0)";
        for (const auto& [name, value] : written[i].rules) {
          rules += (anyRule ? ", ('" : "('") + name + "', " + idText + ", '" + value.value + "', " +
                   std::to_string(value.flag) + ")";
          anyRule = true;
        }
      }
      run(del + ")");
      run(rows);
      if (anyRule) run(rules);
    }
    run("COMMIT");
  }

 private:
  static constexpr std::size_t kRows = 1000;

  // The bench's own ids and texts only: no quoting needed beyond this.
  static std::string literal(const KXBGUID& id) {
    const Guid guid = KXB::guidToRDBMSGuid(id);
    static const char* const kHex = "0123456789ABCDEF";
    std::string text = "x'";
    for (std::size_t i = 0; i < 16; ++i) {
      text += kHex[guid.Raw()[i] >> 4];
      text += kHex[guid.Raw()[i] & 15];
    }
    return text + "'";
  }

  void run(const std::string& sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(mysql_));
    if (MYSQL_RES* result = mysql_store_result(mysql_)) {
      while (mysql_fetch_row(result)) {
      }
      mysql_free_result(result);
    }
  }

  MYSQL* mysql_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kContainers = std::atoi(argv[1]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    // A buffer pool that holds 100,000 containers' effective policies with the versions a
    // change replaces, as a server sized for such a tree has: the figures then show the
    // computation's own cost, not the disk's.
    const KXB::BenchDatabase database("kxbpolicybench", {"--innodb-buffer-pool-size=1G"});
    BenchPolicyMLocal setup{KXB::KXBAccessProviderSP()};
    std::vector<KXBGUID> policies;
    for (int p = 0; p < kPolicies; ++p) {
      KXB::KXBPolicy policy;
      KXB::KXBPolicyRuleMap rules;
      for (int r = 0; r < kRulesPerPolicy; ++r) rules["rule" + std::to_string(p % 20) + "." + std::to_string(r)] = "v" + std::to_string(p);
      policy.rules = rules;
      KXBGUID id;
      if (setup.addPolicy(&id, policy) != 0) throw std::runtime_error("can't add a policy");
      policies.push_back(id);
    }
    // The tree and its assignments, written directly; the computation below does the rest.
    std::vector<KXBGUID> slaves, objects{KXB::getGlobalScope()};
    KXBGUID lastContainer;
    {
      KXB::KXBRdbmsTran tran;
      insertAssignment(tran, KXB::getGlobalScope(), policies[0], 1);
      for (int s = 0; s < kSlaves; ++s) {
        const KXBGUID slave(0xB0, static_cast<std::uint64_t>(s + 1));
        insertObject(tran, slave, 1, KXB::getGlobalScope());
        insertAssignment(tran, slave, policies[static_cast<std::size_t>(s + 1)], 0);
        slaves.push_back(slave);
        objects.push_back(slave);
        for (int c = s; c < kContainers; c += kSlaves) {
          KXBGUID container;
          container.generate();
          insertObject(tran, container, 2, slave);
          insertAssignment(tran, container, policies[static_cast<std::size_t>(11 + c % 89)], c % 2);
          objects.push_back(container);
          lastContainer = container;
        }
      }
      tran.commit();
    }

    // ---- compute and save ----------------------------------------------------------------
    BareSql bare(database.settings());
    bare.analyze();
    database.flushDirtyPages();
    const auto reportPhase = [](const char* what, std::size_t written, std::size_t read, double library,
                                double bareSeconds) {
      std::printf("%s: %zu objects read, %zu effective policies written\n", what, read, written);
      std::printf("  %-32s %8.3f s %10.1f us/object\n", "through the policy manager", library, library * 1e6 / read);
      std::printf("  %-32s %8.3f s %10.1f us/object\n", "set-based SQL of the same rows", bareSeconds,
                  bareSeconds * 1e6 / read);
      std::printf("  ratio policy manager / set-based SQL: %.2f (aim: within 2)\n", library / bareSeconds);
    };

    // Each phase three times, the best of each side: the server's background work after a
    // phase's writes (purging replaced rows) would otherwise weigh on whichever runs next.
    constexpr int kRounds = 3;
    const auto best = [](double& kept, double now) { kept = kept == 0 ? now : std::min(kept, now); };

    // The first computation: every object's effective policy is new. Beside it, the new
    // containers of a report (its operator computes the tree's effective policies as it
    // starts: deleted again by each round).
    double library = 0, bareSeconds = 0, report = 0;
    std::vector<Computed> computed;
    auto policyOperator = std::make_unique<PolicyOperator>();
    for (int round = 0; round < kRounds; ++round) {
      deleteComputed();
      best(report, policyOperator->reportOfNewContainers(setup, policies[1], kReportContainers));
      deleteComputed();
      Clock::time_point start = Clock::now();
      if (setup.generateEffectivePolicy(KXB::getGlobalScope()) != 0) throw std::runtime_error("can't compute");
      best(library, seconds(start));
      computed = loadComputed(objects);
      deleteComputed();  // the library found none to replace; neither shall the bare SQL
      start = Clock::now();
      bare.compute(KXB::getGlobalScope(), computed);
      best(bareSeconds, seconds(start));
    }
    reportPhase("first computation from the global scope", computed.size(), objects.size(), library, bareSeconds);
    std::printf("  first computation: %.3f s (aim: under 2 s at 10,000 containers)\n", library);
    std::printf("a report adding %d containers below one node: creation events and one tick of \"policym\"\n",
                kReportContainers);
    std::printf("  %-32s %8.3f s %10.1f us/container\n", "all effective policies present", report,
                report * 1e6 / kReportContainers);
    std::printf("  ratio to the first computation of %zu objects: %.2f (aim: within 2)\n", objects.size(),
                report / library);

    // Nothing changed: everything is read again, and only the global scope's own policy
    // (asked for anew) is written.
    library = bareSeconds = 0;
    for (int round = 0; round < kRounds; ++round) {
      Clock::time_point start = Clock::now();
      if (setup.generateEffectivePolicy(KXB::getGlobalScope()) != 0) throw std::runtime_error("can't compute");
      best(library, seconds(start));
      start = Clock::now();
      bare.compute(KXB::getGlobalScope(), {computed.front()});
      best(bareSeconds, seconds(start));
    }
    reportPhase("unchanged computation from the global scope", 1, objects.size(), library, bareSeconds);

    // A reassignment at one slave changes the slave and the containers below it.
    const std::vector<KXBGUID> below = objectsBelow(slaves.front());
    library = bareSeconds = 0;
    for (int round = 0; round < kRounds; ++round) {
      Clock::time_point start = Clock::now();
      const KXB::KXBObjectToPolicyAssignment other{policies[policies.size() - 1 - static_cast<std::size_t>(round)], 1};
      if (setup.setPolicyAssignment(slaves.front(), {other}) != 0) throw std::runtime_error("can't reassign");
      best(library, seconds(start));
      computed = loadComputed(below);
      start = Clock::now();
      bare.compute(slaves.front(), computed);
      best(bareSeconds, seconds(start));
    }
    reportPhase("reassignment at one slave", computed.size(), below.size(), library, bareSeconds);

    // A change at the global scope that changes every effective policy (each round
    // assigns a policy of other rule names), sent through the operator beside a reader.
    library = bareSeconds = 0;
    PolicyOperator::ChangeBesideReader worst;
    for (int round = 0; round < kRounds; ++round) {
      const PolicyOperator::ChangeBesideReader measured =
          policyOperator->changeBesideReader(policies[static_cast<std::size_t>(1 + round)], lastContainer);
      best(library, measured.change);
      if (measured.worstRead >= worst.worstRead) worst = measured;
      computed = loadComputed(objects);
      if (computed.size() != objects.size()) throw std::runtime_error("effective policies missing after the change");
      const Clock::time_point start = Clock::now();
      bare.compute(KXB::getGlobalScope(), computed);
      best(bareSeconds, seconds(start));
    }
    reportPhase("set_policy_assignment at the global scope through \"policym\"", computed.size(), objects.size(),
                library, bareSeconds);
    std::printf("  a reader's get_effective_policy meanwhile: worst %.1f ms of %zu reads (aim: under 100 ms)\n",
                worst.worstRead * 1e3, worst.reads);
    policyOperator.reset();

    // ---- push -------------------------------------------------------------------------------
    KXB::KXBTempFolder folder{"kxbpolicybench"};
    std::vector<std::unique_ptr<KXB::KXBScriptedNode>> nodes;
    for (int s = 0; s < kSlaves; ++s) {
      nodes.push_back(std::make_unique<KXB::KXBScriptedNode>(folder.file("slave" + std::to_string(s) + ".sock")));
      KXB::KXBNodeDirectory::instance().addSlave(KXB::KXBEID(slaves[static_cast<std::size_t>(s)]),
                                                 new KXB::KXBUnixNodeTransport(nodes.back()->socketPath()));
    }
    // Pending below the slaves: the containers; the rest (the global scope, the slaves, the
    // schema's physical root) stay pending.
    const long long pending = kContainers;
    const long long others = pendingCount() - pending;
    KXB::KXBEventLoop loop;
    boost::intrusive_ptr<KXB::KXBLocalAccess> access(new KXB::KXBLocalAccess(loop));
    loop.start();
    BenchPolicyMLocal pusher{access};
    Clock::time_point start = Clock::now();
    if (pusher.updateSlaves() != 0) throw std::runtime_error("can't push");
    // Every answer delivered; a request that never ends in ok would keep its rows pending.
    for (long long left = pendingCount() - others; left > 0; left = pendingCount() - others) {
      if (seconds(start) > 120) {
        std::size_t sent = 0;
        for (const auto& node : nodes) sent += node->calls().size();
        throw std::runtime_error("push not done: " + std::to_string(left) + " pending after " + std::to_string(sent) +
                                 " requests");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double push = seconds(start);
    std::size_t requests = 0;
    for (const auto& node : nodes) requests += node->calls().size();
    access->close();
    loop.stop();
    KXB::KXBNodeDirectory::instance().shutdown();

    markPending();
    start = Clock::now();
    const long long pushedRules = barePush(slaves);
    const double barePushed = seconds(start);
    std::printf("push: %lld effective policies, %lld rules, %d slaves, %zu requests\n", pending, pushedRules, kSlaves,
                requests);
    std::printf("  %-32s %8.3f s %10.0f rules/s\n", "through the policy manager", push, pushedRules / push);
    std::printf("  %-32s %8.3f s %10.0f rules/s\n", "bare SQL read and mark", barePushed, pushedRules / barePushed);
    std::printf("  ratio policy manager / bare SQL: %.2f (aim: within 2)\n", push / barePushed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
