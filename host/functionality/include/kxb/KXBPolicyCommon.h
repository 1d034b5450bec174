// KXBPolicyCommon: what the policy manager and the policy slaves share: existence tests of
// objects, and the stored effective policies (EffectivePolicyAssignment with its
// EffectivePolicyRule rows).
//
// A save replaces the object's stored effective policy by a new one under a new id with
// the sync counter 0 (pending): an answer to a push of the earlier version goes by the
// earlier id and so never marks the new one as synchronised.
//
// Every member runs in the caller's open transaction and throws: KXBException for a
// missing object, AException for a database failure. No state; thread-safe as far as the
// transactions are.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"

namespace KXB {

class KXBRdbmsTran;

class KXBPolicyCommon {
 public:
  static constexpr int kInternal = 10400;  // an inner fault
  // Codes of checkBaseObjectExists.
  static constexpr int kNoPolicy = 10401;  // type 9 asked; text: the id
  static constexpr int kNoObject = 10403;  // any other type; text: the id
  static constexpr int kPolicyType = 9;
  // Bounds the ids of one IN list.
  static constexpr std::size_t kIdsPerStatement = 500;

  // One rule of an effective policy with the override flag it carries down the tree.
  struct IntrEPRValue {
    std::string value;
    int flag = 0;
    friend bool operator==(const IntrEPRValue&, const IntrEPRValue&) = default;
  };
  using EffectiveRuleMap = std::map<std::string, IntrEPRValue>;
  // Effective policies by object.
  using EffectivePolicies = std::map<KXBGUID, EffectiveRuleMap>;

  virtual ~KXBPolicyCommon() = default;

  // True when a BaseObject row with the id exists (of the type; 0: of any type).
  static bool isBaseObjectExists(KXBRdbmsTran& tran, const KXBGUID& id, int type);
  // Throws kNoPolicy (type 9) or kNoObject (other types) when there is none.
  static void checkBaseObjectExists(KXBRdbmsTran& tran, const KXBGUID& id, int type);

  // The object's stored effective policy, into rules (cleared first); empty when none is
  // stored. The first form without the flags.
  static void loadEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, std::map<std::string, std::string>& rules);
  static void loadEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, EffectiveRuleMap& rules);
  // Replaces the object's stored effective policy (see the brief); returns its new id.
  static KXBGUID saveEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, const EffectiveRuleMap& rules);
  // The many-object forms, a few statements for any number of objects. The load adds an
  // entry for each object that has a stored effective policy (rules with their flags);
  // the save replaces each entry's object's stored one, as saveEffectivePolicy does.
  static void loadEffectivePolicies(KXBRdbmsTran& tran, const std::vector<KXBGUID>& objects,
                                    EffectivePolicies& policies);
  static void saveEffectivePolicies(KXBRdbmsTran& tran, const EffectivePolicies& policies);
};

}  // namespace KXB
