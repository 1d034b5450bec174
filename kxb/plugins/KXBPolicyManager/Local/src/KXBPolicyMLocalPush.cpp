// KXBPolicyMLocal: the push of pending effective policies to the slave nodes. For each
// slave, the pending effective policies of the objects below it go out in batches that
// close once they carry more than 300 rules (an effective policy is never split), or
// before the next effective policy would take them beyond what one message carries; each
// batch is one asynchronous request whose handler sets the sync counters
// (PolicySaveDataHandler). Each slave is read in a transaction of its own, so a slave
// whose push fails leaves the others theirs.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "EffectivePolicySize.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBPolicyMLocal.h"
#include "kxb/KXBPolicySlAgent.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBToken.h"
#include "kxb/KXBTransactional.h"
#include "kxb/Log2.h"
#include "kxb/PolicySaveDataHandler.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/vParents.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "schema/policies/EffectivePolicyRule.h"
#include "sqbind/ASChunks.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

struct Batch {
  std::vector<KXBEffectivePolicyAssignment> policies;
  std::set<KXBGUID> ids;  // effective-policy ids
  int rules = 0;
  std::size_t bytes = 0;  // in the request, at most (EffectivePolicySize)
};

void sendBatch(const KXBGUID& slave, const KXBAccessProviderSP& access, const Batch& batch) {
  KXBTokenHolder asAgent(KXBToken::getAgentToken());
  KXBPolicySlAgent agent(KXBEID(slave), access);
  // The result only says whether the request left; the handler hears the outcome either way.
  agent.async(KXBRequestHandlerSP(new PolicySaveDataHandler(batch.ids, KXBEID(slave))), "").setEffectivePolicies(batch.policies);
}

}  // namespace

int KXBPolicyMLocal::updateSlaves() {
  std::set<KXBEID, KXBEnvIDComparator> slaves;
  KXBConfiguration::getLocalConfig().getGroupSlaves(slaves);
  int result = 0;
  for (const KXBEID& slave : slaves) {
    // Only reads (the batches go out as they are read): never a deadlock's victim.
    const int failed =
        runTransactional(PolicyCode::kInternal, [&](KXBRdbmsTran& tran) { updateSlave(tran, slave.toGUID()); });
    if (failed == 0) continue;
    KXB_LOG2("KXBPolicyManagerLocal")
        .put(1, "[policym] can't update policies on slave %s: %s", slave.toString().c_str(), getErrorMessage());
    if (result == 0) result = failed;
  }
  return result;
}

void KXBPolicyMLocal::updateSlave(KXBRdbmsTran& tran, const KXBGUID& slave) const {
  // The pending list first, then its rules a chunk of ids per statement: a rules cursor
  // per policy would cost a round trip each.
  std::vector<Guid> ids;
  std::vector<KXBGUID> objects;
  {
    EffectivePolicyAssignment pending;
    vParents below;
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({pending.Attr(pending.id), pending.Attr(pending.object)})
        .Where(below.Attr(below.ancestor) == guidToRDBMSGuid(slave) &&
               pending.Attr(pending.object) == below.Attr(below.object) && pending.Attr(pending.syncCount) >= 0)
        .OrderBy(pending.Attr(pending.object));
    while (cursor.Fetch()) {
      ids.push_back(pending.id.Get());
      objects.push_back(rdbmsGuidToGuid(pending.object.Get()));
    }
  }
  std::map<KXBGUID, std::size_t> position;
  for (std::size_t i = 0; i < ids.size(); ++i) position.emplace(rdbmsGuidToGuid(ids[i]), i);
  std::vector<KXBPolicyRuleMap> rules(ids.size());
  EffectivePolicyRule rule;
  forEachChunk(ids, PolicyCode::kIdsPerStatement, [&](std::span<const Guid> chunk) {
    ASCursor cursor(*tran);
    cursor.Filter()
        .Project({rule.Attr(rule.effectivePolicy), rule.Attr(rule.name), rule.Attr(rule.value)})
        .Where(rule.Attr(rule.effectivePolicy).In(chunk));
    while (cursor.Fetch())
      rules[position.at(rdbmsGuidToGuid(rule.effectivePolicy.Get()))].emplace(rule.name.Get(), rule.value.Get());
  });

  Batch batch;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A batch the slave cannot read fails every effective policy in it: one too large
    // for any message (stored before such changes were refused) goes alone.
    const std::size_t bytes = EffectivePolicySize::inPush(objects[i], rules[i]);
    if (!batch.policies.empty() && batch.bytes + bytes > EffectivePolicySize::kPushBudget) {
      sendBatch(slave, getAccessProvider(), batch);
      batch = Batch();
    }
    batch.bytes += bytes;
    KXBEffectivePolicyAssignment policy;
    policy.object = objects[i];
    batch.rules += static_cast<int>(rules[i].size());
    policy.rules = std::move(rules[i]);
    batch.policies.push_back(std::move(policy));
    batch.ids.insert(rdbmsGuidToGuid(ids[i]));
    if (batch.rules > PolicyCode::kBatchRuleLimit) {
      sendBatch(slave, getAccessProvider(), batch);
      batch = Batch();
    }
  }
  if (!batch.policies.empty()) sendBatch(slave, getAccessProvider(), batch);
}

}  // namespace KXB
