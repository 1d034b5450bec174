// Effective policies for a tree of 10,000 objects (10 slave nodes under the global scope,
// 999 containers below each) with 100 policies, computed and saved through
// KXBPolicyMLocal beside the bare SQL that writes the same rows; then one push of the
// pending effective policies (every container's) to the 10 nodes as scripted slaves
// answering ok, beside the bare SQL that reads the same rows and marks them synchronised.
// Prints both ratios and rules per second. Its own private database.
// Usage: policy_bench [containers per slave, default 999]
#include <unistd.h>

#include <algorithm>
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
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/vParents.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "schema/policies/EffectivePolicyRule.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASUpdater.h"
#include "sqbind/ASVStr.h"

namespace {

using Clock = std::chrono::steady_clock;
using KXB::KXBGUID;

constexpr int kSlaves = 10;
int kPerSlave = 999;  // containers below each slave; the first argument may lower it
constexpr int kPolicies = 100;
constexpr int kRulesPerPolicy = 5;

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
    for (std::size_t at = 0; at < ids.size(); at += kChunk) {
      const std::vector<Guid> chunk(ids.begin() + at, ids.begin() + std::min(ids.size(), at + kChunk));
      ASCursor rulesCursor(*tran);
      rulesCursor.Filter()
          .Project({rule.Attr(rule.effectivePolicy), rule.Attr(rule.name), rule.Attr(rule.value)})
          .Where(rule.Attr(rule.effectivePolicy).In(chunk));
      while (rulesCursor.Fetch()) ++rules;
    }
    for (std::size_t at = 0; at < ids.size(); at += kChunk) {
      const std::vector<Guid> chunk(ids.begin() + at, ids.begin() + std::min(ids.size(), at + kChunk));
      EffectivePolicyAssignment row;
      ASUpdater(*tran, row).Set(row.Attr(row.syncCount), -1).Where(row.Attr(row.id).In(chunk)).Execute();
    }
  }
  tran.commit();
  return rules;
}

void markPending() {
  KXB::KXBRdbmsTran tran;
  tran->Execute("UPDATE EffectivePolicyAssignment SET syncCount = 0");
  tran.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kPerSlave = std::atoi(argv[1]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    const KXB::BenchDatabase database("kxbpolicybench");
    BenchPolicyMLocal setup{KXB::KXBAccessProviderSP()};
    std::vector<KXBGUID> policies;
    for (int p = 0; p < kPolicies; ++p) {
      KXB::KXBPolicy policy;
      KXB::KXBPolicyRuleMap rules;
      for (int r = 0; r < kRulesPerPolicy; ++r) rules["rule" + std::to_string(p % 20) + "." + std::to_string(r)] = "v";
      policy.rules = rules;
      KXBGUID id;
      if (setup.addPolicy(&id, policy) != 0) throw std::runtime_error("can't add a policy");
      policies.push_back(id);
    }
    // The tree and its assignments, written directly; the computation below does the rest.
    std::vector<KXBGUID> slaves, objects{KXB::getGlobalScope()};
    {
      KXB::KXBRdbmsTran tran;
      insertAssignment(tran, KXB::getGlobalScope(), policies[0], 1);
      for (int s = 0; s < kSlaves; ++s) {
        const KXBGUID slave(0xB0, static_cast<std::uint64_t>(s + 1));
        insertObject(tran, slave, 1, KXB::getGlobalScope());
        insertAssignment(tran, slave, policies[static_cast<std::size_t>(s + 1)], 0);
        slaves.push_back(slave);
        objects.push_back(slave);
        for (int c = 0; c < kPerSlave; ++c) {
          KXBGUID container;
          container.generate();
          insertObject(tran, container, 2, slave);
          insertAssignment(tran, container, policies[static_cast<std::size_t>(11 + c % 89)], c % 2);
          objects.push_back(container);
        }
      }
      tran.commit();
    }

    // ---- compute and save ----------------------------------------------------------------
    Clock::time_point start = Clock::now();
    if (setup.generateEffectivePolicy(KXB::getGlobalScope()) != 0) throw std::runtime_error("can't compute");
    const double library = seconds(start);

    std::vector<KXB::KXBPolicyCommon::EffectiveRuleMap> computed;
    long long ruleRows = 0;
    {
      KXB::KXBRdbmsTran tran;
      for (const KXBGUID& object : objects) {
        KXB::KXBPolicyCommon::EffectiveRuleMap rules;
        KXB::KXBPolicyCommon::loadEffectivePolicy(tran, object, rules);
        ruleRows += static_cast<long long>(rules.size());
        computed.push_back(std::move(rules));
      }
    }
    start = Clock::now();
    {
      KXB::KXBRdbmsTran tran;
      for (std::size_t i = 0; i < objects.size(); ++i) {
        const ASGuid objectValue(KXB::guidToRDBMSGuid(objects[i]));
        tran->Execute("DELETE FROM EffectivePolicyAssignment WHERE object = ?", {objectValue});
        KXBGUID id;
        id.generate();
        const ASGuid idValue(KXB::guidToRDBMSGuid(id));
        const ASInt zero(0);
        tran->Execute("INSERT INTO EffectivePolicyAssignment (id, object, syncCount) VALUES (?, ?, ?)",
                      {idValue, objectValue, zero});
        for (const auto& [name, value] : computed[i]) {
          const ASVStr nameValue(name), valueValue(value.value);
          const ASInt flag(value.flag);
          tran->Execute("INSERT INTO EffectivePolicyRule (name, effectivePolicy, value, flag) VALUES (?, ?, ?, ?)",
                        {nameValue, idValue, valueValue, flag});
        }
      }
      tran.commit();
    }
    const double bare = seconds(start);
    std::printf("compute and save: %zu objects, %lld rules\n", objects.size(), ruleRows);
    std::printf("  %-32s %8.3f s %10.0f rules/s\n", "through the policy manager", library, ruleRows / library);
    std::printf("  %-32s %8.3f s %10.0f rules/s\n", "bare SQL of the same rows", bare, ruleRows / bare);
    std::printf("  ratio policy manager / bare SQL: %.2f\n", library / bare);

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
    const long long pending = static_cast<long long>(kSlaves) * kPerSlave;
    const long long others = pendingCount() - pending;
    KXB::KXBEventLoop loop;
    boost::intrusive_ptr<KXB::KXBLocalAccess> access(new KXB::KXBLocalAccess(loop));
    loop.start();
    BenchPolicyMLocal pusher{access};
    start = Clock::now();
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
    std::printf("  ratio policy manager / bare SQL: %.2f\n", push / barePushed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
