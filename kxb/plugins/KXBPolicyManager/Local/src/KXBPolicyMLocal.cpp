// KXBPolicyMLocal: construction, the frame of the public operations and the operations.
#include "kxb/KXBPolicyMLocal.h"

#include "PolicyObjectLocks.h"
#include "kxb/Debug.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBException.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTransactional.h"
#include "sqbind/AException.h"

namespace KXB {

// Public calls become database work here through two nested frames: runOperation tests the right
// and runs the steps in a retried transaction, and runComputation puts the computation lock in
// front of those steps. The steps are lambdas that hand over to the static store and
// effective-policy members, which throw on failure. Because steps may run more than once, whatever
// they write outside the database must be reset or overwritten on each attempt. Operations with
// work to do between the right and the transaction call checkRight themselves and pass
// kRightChecked on.
KXBPolicyMLocal::KXBPolicyMLocal(const KXBAccessProviderSP& accessProvider)
    : KXBRequestModificatorLocal<KXBPolicyM>(accessProvider) {}

KXBPolicyMLocal::~KXBPolicyMLocal() = default;

std::optional<uid_t> KXBPolicyMLocal::callerUid() const { return currentClientUid(); }

int KXBPolicyMLocal::checkRight(int right) const {
  try {
    const KXBAccessChecker checker = KXBAccessChecker::getClientContext(callerUid());
    // Only 0 means granted; any other result falls through to the refusal below.
    if (checker.accessCheck(KXBConfiguration::getLocalEID(), right) == 0) return 0;
  } catch (const AException& e) {
    onRdbmsError(e);
    return PolicyCode::kInternal;
  }
  // A refusal carries no text of its own; what the thread held before belongs to another
  // operation and must not reach this answer.
  setErrorMessageText("");
  return kErrorAccessDenied;
}

template <class Steps>
int KXBPolicyMLocal::runOperation(int right, Steps&& steps) const {
  // kRightChecked is 0, so a real right must not be numbered 0: its test would be skipped.
  if (right != kRightChecked) {
    if (const int refused = checkRight(right); refused != 0) return refused;
  }
  return runTransactionalRetried(PolicyCode::kInternal, std::forward<Steps>(steps));
}

template <class Steps>
int KXBPolicyMLocal::runComputation(int right, Steps&& steps) const {
  return runOperation(right, [&](KXBRdbmsTran& tran) {
    // Locking inside the steps makes a retried attempt take the lock again, and locking before any
    // read keeps the steps from computing on assignments older than the last commit.
    lockComputations(tran);
    steps(tran);
  });
}

int KXBPolicyMLocal::addPolicy(KXBGUID* id, const KXBPolicy& policy) {
  if (!KXB_CHECK("KXBPolicyManagerLocal", id != nullptr)) return PolicyCode::kInvalidParameters;
  // Tested before an id is generated, so a refused caller finds *id unchanged.
  if (const int refused = checkRight(PolicyCode::kRightModifyPolicy); refused != 0) return refused;
  KXBPolicy copy = policy;
  KXBGUID fresh;
  if (fresh.generate() != 0) return processException(KXBException(PolicyCode::kInternal, "can't generate a policy id"));
  *id = fresh;
  // The id is fixed outside the transaction: a retry saves under the same id the caller already
  // has.
  copy.id = fresh;
  return runComputation(kRightChecked, [&](KXBRdbmsTran& tran) { savePolicy(tran, copy); });
}

int KXBPolicyMLocal::removePolicy(const std::set<KXBGUID>& ids) {
  return runComputation(PolicyCode::kRightModifyPolicy, [&](KXBRdbmsTran& tran) {
    // A throw for one id leaves the loop before the commit, so the policies destroyed earlier in
    // it stay stored.
    for (const KXBGUID& id : ids) destroyPolicy(tran, id);
  });
}

int KXBPolicyMLocal::getPolicy(KXBPolicy* policy, const KXBGUID& id) {
  if (!KXB_CHECK("KXBPolicyManagerLocal", policy != nullptr)) return PolicyCode::kInvalidParameters;
  const KXBPolicy given = *policy;
  return runOperation(PolicyCode::kRightReadPolicy, [&](KXBRdbmsTran& tran) {
    *policy = given;  // a deadlock's victim reads again from the start
    checkBaseObjectExists(tran, id, kPolicyType);
    loadPolicy(tran, id, *policy);
  });
}

int KXBPolicyMLocal::setPolicy(const KXBPolicy& policy) {
  if (const int refused = checkRight(PolicyCode::kRightModifyPolicy); refused != 0) return refused;
  // Comes after the right test, so a caller without the right gets 414 even for a policy without
  // an id.
  if (!policy.id.isSpecified())
    return processException(KXBException(PolicyCode::kInvalidParameters, "policy id is not specified"));
  return runComputation(kRightChecked, [&](KXBRdbmsTran& tran) { updatePolicy(tran, policy); });
}

int KXBPolicyMLocal::getPolicyAssignment(KXBObjectToPolicyAssignmentList* assignments, const KXBGUID& object) {
  if (!KXB_CHECK("KXBPolicyManagerLocal", assignments != nullptr)) return PolicyCode::kInvalidParameters;
  const std::size_t given = assignments->size();
  return runOperation(PolicyCode::kRightReadAssignments, [&](KXBRdbmsTran& tran) {
    // With 2 entries given and 3 appended by a failed attempt, this cuts 5 back to 2, so the retry
    // leaves no duplicates.
    assignments->resize(given);  // a deadlock's victim appends again from the start
    loadPolicyAssignments(tran, object, *assignments);
  });
}

int KXBPolicyMLocal::setPolicyAssignment(const KXBGUID& object, const KXBObjectToPolicyAssignmentList& assignments) {
  return runComputation(PolicyCode::kRightAssign, [&](KXBRdbmsTran& tran) {
    // The save checks the object and regenerates its subtree, once for both steps; an
    // object that does not exist has no rows to delete.
    deletePolicyAssignmentRows(tran, object);
    // Must follow the delete, which goes by object and would take the new rows too.
    savePolicyAssignments(tran, object, assignments);
  });
}

int KXBPolicyMLocal::getEffectivePolicy(std::map<std::string, std::string>* rules, const KXBGUID& object) {
  if (!KXB_CHECK("KXBPolicyManagerLocal", rules != nullptr)) return PolicyCode::kInvalidParameters;
  return runOperation(PolicyCode::kRightReadPolicy,
                      [&](KXBRdbmsTran& tran) { loadEffectivePolicy(tran, object, *rules); });
}

int KXBPolicyMLocal::generateEffectivePolicy(const KXBGUID& object) {
  return runComputation(kRightChecked, [&](KXBRdbmsTran& tran) {
    // The 0 stands where getPolicy passes kPolicyType: the object need not be a policy.
    checkBaseObjectExists(tran, object, 0);
    renewEffectivePolicy(tran, object);
  });
}

// Rely on *computed only when the result is 0, as it is filled before the commit.
int KXBPolicyMLocal::generateEffectivePolicies(const std::set<KXBGUID>& objects, std::set<KXBGUID>* computed) {
  if (!KXB_CHECK("KXBPolicyManagerLocal", computed != nullptr)) return PolicyCode::kInvalidParameters;
  return runComputation(kRightChecked, [&](KXBRdbmsTran& tran) {
    *computed = renewEffectivePolicies(tran, objects);
  });
}

int KXBPolicyMLocal::refreshEffectivePolicies() {
  // The global scope is computed from an empty parent map, and this form does not force its own
  // row to be rewritten when unchanged.
  return runComputation(kRightChecked, [&](KXBRdbmsTran& tran) { generateEffectivePolicy(tran, getGlobalScope()); });
}

}  // namespace KXB
