// KXBPolicyMLocal: the local implementation of the policy manager kind. A policy is a
// BaseObject row of type 9 with its PolicyRule rows; PolicyAssignment ties policies to
// objects in an order; every object's effective policy (its assigned policies merged in
// order, under its parent's) is stored through KXBPolicyCommon and pushed to the slave
// nodes by updateSlaves.
//
// Every public operation tests the caller's right first (refused: 414 at once, nothing
// touched, no text), then runs in one database transaction and commits at its end,
// effective-policy regeneration included; a KXBException inside becomes its return code
// with its text as the last error, a database failure 10400; nothing of a failed call is
// committed. The members below the public operations run inside the caller's open
// transaction and throw.
//
// Concurrency: no state beyond the access provider; each operation opens its own
// transaction, so one object may serve several threads one call at a time each. The
// operations that compute effective policies (every change, and the generate and refresh
// calls) run one after another through a lock row of the database, each from what the
// one before committed; the reads (getPolicy, getPolicyAssignment, getEffectivePolicy)
// take no lock and answer from what is committed, whatever computation is in progress. A
// transaction the server chose as a deadlock's victim runs again from the start. An
// object the mirror deletes meanwhile is left out of a computation; an assignment to it
// fails as one to an object that does not exist.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kxb/KXBPolicyCommon.h"
#include "kxb/KXBPolicyM.h"
#include "kxb/KXBRequestModificatorLocal.h"

namespace KXB {

class KXBRdbmsTran;

class KXBPolicyMLocal : public KXBRequestModificatorLocal<KXBPolicyM>, public KXBPolicyCommon, public virtual KXBPolicyM {
 public:
  using RuleMapList = std::vector<EffectiveRuleMap>;
  // By object: its direct children; its assigned policies' rule maps.
  using ChildObjects = std::unordered_map<KXBGUID, std::vector<KXBGUID>, KXBGUIDHash>;
  using AssignedPolicies = std::unordered_map<KXBGUID, RuleMapList, KXBGUIDHash>;

  explicit KXBPolicyMLocal(const KXBAccessProviderSP& accessProvider);
  ~KXBPolicyMLocal() override;
  KXBPolicyMLocal(const KXBPolicyMLocal&) = delete;
  KXBPolicyMLocal& operator=(const KXBPolicyMLocal&) = delete;

  // ---- public operations ---------------------------------------------------------------
  // A new policy under a fresh id (any id in policy is ignored); *id gets it even when the
  // store then fails.
  int addPolicy(KXBGUID* id, const KXBPolicy& policy) override;
  // All or nothing: an id that is no policy destroys none.
  int removePolicy(const std::set<KXBGUID>& ids) override;
  int getPolicy(KXBPolicy* policy, const KXBGUID& id) override;
  // Name and description (the stored ones where not given) and, when given, the rules.
  int setPolicy(const KXBPolicy& policy) override;
  // Appends the object's assignments in their order.
  int getPolicyAssignment(KXBObjectToPolicyAssignmentList* assignments, const KXBGUID& object) override;
  // Replaces the object's assignments by the list, in list order.
  int setPolicyAssignment(const KXBGUID& object, const KXBObjectToPolicyAssignmentList& assignments) override;
  // The object's stored effective policy (empty when none).
  int getEffectivePolicy(std::map<std::string, std::string>* rules, const KXBGUID& object) override;

  // Computes and stores the effective policy of object and of everything below it; the
  // object's own is stored as a new pending version even when unchanged (a new
  // environment's slave must get it). No right is tested (the plug-in calls it for new
  // environments).
  int generateEffectivePolicy(const KXBGUID& object);
  // The same for many objects in one pass over the subtrees they fall in: each object's
  // own effective policy is stored anew. An object that does not exist is no failure:
  // *computed gets those that do (the ones computed). No right is tested.
  int generateEffectivePolicies(const std::set<KXBGUID>& objects, std::set<KXBGUID>* computed);
  // One pass over the whole tree from the global scope: every effective policy that is
  // missing, or no longer what its object's assignments and place give, is stored anew;
  // the others are left as they are (and need no new push). No right is tested.
  int refreshEffectivePolicies();
  // Sends every pending effective policy below each slave node to that node, in batches;
  // the answers set the sync counters later. One slave's failure does not keep the others
  // from theirs: the result is the first failure's code, or 0. No right is tested.
  int updateSlaves();

  // ---- store (inside the caller's transaction; throw) ----------------------------------
  // Throws 400 naming the first of the policy's texts (name, description, rule names,
  // then rule values) that its column cannot hold.
  static void checkTexts(const KXBPolicy& policy);
  static void savePolicy(KXBRdbmsTran& tran, const KXBPolicy& policy);
  static void loadPolicy(KXBRdbmsTran& tran, const KXBGUID& id, KXBPolicy& policy);
  static void destroyPolicy(KXBRdbmsTran& tran, const KXBGUID& id);
  // setPolicy's steps: the policy must exist as a policy (type 9).
  static void updatePolicy(KXBRdbmsTran& tran, const KXBPolicy& policy);
  static void saveRules(KXBRdbmsTran& tran, const KXBGUID& policy, const KXBPolicyRuleMap& rules);
  static void loadRules(KXBRdbmsTran& tran, const KXBGUID& policy, KXBOptionalProperty<KXBPolicyRuleMap>& rules);
  static void saveAssignments(KXBRdbmsTran& tran, const KXBGUID& policy, const KXBPolicyAssignmentMap& objects);
  static void loadAssignments(KXBRdbmsTran& tran, const KXBGUID& policy,
                              KXBOptionalProperty<KXBPolicyAssignmentMap>& objects);
  static void savePolicyAssignments(KXBRdbmsTran& tran, const KXBGUID& object,
                                    const KXBObjectToPolicyAssignmentList& assignments);
  static void loadPolicyAssignments(KXBRdbmsTran& tran, const KXBGUID& object,
                                    KXBObjectToPolicyAssignmentList& assignments);
  // Deletes the object's assignments and regenerates it.
  static void deletePolicyAssigment(KXBRdbmsTran& tran, const KXBGUID& object);
  // Only the rows: for a caller that saves new assignments next, whose save regenerates.
  static void deletePolicyAssignmentRows(KXBRdbmsTran& tran, const KXBGUID& object);
  // Throws 10404 "can't assign policy: ..." when the object has no BaseObject row.
  static void checkAssignable(KXBRdbmsTran& tran, const KXBGUID& object);

  // ---- effective policies (inside the caller's transaction; throw) ---------------------
  // Each form computes the object(s) and everything below, and stores the effective
  // policies that changed; one walk computes an object at most once, so a cycle in the
  // tree ends it.
  static void generateEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object);
  static void generateEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, const EffectiveRuleMap& parent);
  static void generateEffectivePolicy(KXBRdbmsTran& tran, const KXBOptionalProperty<KXBPolicyAssignmentMap>& objects);
  static void generateEffectivePolicy(KXBRdbmsTran& tran, const std::set<KXBGUID>& objects);
  // The first form, storing the object's own effective policy anew even when unchanged.
  static void renewEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object);
  // The same for the objects that exist among the given ones, in one pass; returns them.
  static std::set<KXBGUID> renewEffectivePolicies(KXBRdbmsTran& tran, const std::set<KXBGUID>& objects);
  // The direct children of each object that has any: tree children (not of type 6) and
  // the objects whose parent it is, each once, tree children first.
  static ChildObjects loadChildObjects(KXBRdbmsTran& tran, const std::vector<KXBGUID>& objects);
  // Per object with any, one rule map per assigned policy that has rules, in the
  // assignments' order, each rule with its assignment's flag.
  static AssignedPolicies loadAssignedPolicyLists(KXBRdbmsTran& tran, const std::vector<KXBGUID>& objects);
  // Merges incoming into target: an incoming value replaces one of the same name only
  // when its flag is non-zero; names new to target are added with their flags.
  static void mergePolicies(const EffectiveRuleMap& incoming, EffectiveRuleMap& target);
  static void mergePolicies(const RuleMapList& incoming, EffectiveRuleMap& target);
  static void assignValue(const IntrEPRValue& incoming, const IntrEPRValue& existing, IntrEPRValue& target);

  // ---- push ------------------------------------------------------------------------------
  void updateSlave(KXBRdbmsTran& tran, const KXBGUID& slave) const;

 protected:
  // The calling client's uid (none: no known client, every right refused); as accessed
  // in testing.
  virtual std::optional<uid_t> callerUid() const;

 private:
  // 0 when the caller holds right on the own node; 414 when not (no text, see the brief);
  // 10400 when the rights cannot be read.
  int checkRight(int right) const;
  static constexpr int kRightChecked = 0;  // runOperation: the caller has tested the right
  // The frame of a public operation: right, one transaction, codes at the edge.
  template <class Steps>
  int runOperation(int right, Steps&& steps) const;
  // The same for an operation that computes effective policies: it waits for a
  // computation in progress before it reads anything.
  template <class Steps>
  int runComputation(int right, Steps&& steps) const;
};

}  // namespace KXB
