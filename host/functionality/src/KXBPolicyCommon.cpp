#include "kxb/KXBPolicyCommon.h"

#include "kxb/KXBException.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "schema/policies/EffectivePolicyRule.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"

namespace KXB {

namespace {

// Calls each(name, value, flag) for every rule of the object's stored effective policy.
template <class Each>
void forEachEffectiveRule(KXBRdbmsTran& tran, const KXBGUID& object, Each each) {
  EffectivePolicyAssignment assignment;
  EffectivePolicyRule rule;
  ASCursor cursor(*tran);
  cursor.Filter()
      .Project({rule.Attr(rule.name), rule.Attr(rule.value), rule.Attr(rule.flag)})
      .Where(assignment.Attr(assignment.object) == guidToRDBMSGuid(object) &&
             rule.Attr(rule.effectivePolicy) == assignment.Attr(assignment.id));
  while (cursor.Fetch()) each(rule.name.Get(), rule.value.Get(), rule.flag.IsNull() ? 0 : rule.flag.Get());
}

}  // namespace

bool KXBPolicyCommon::isBaseObjectExists(KXBRdbmsTran& tran, const KXBGUID& id, int type) {
  BaseObject row;
  ASCursor cursor(*tran);
  ASComparison condition = row.Attr(row.id) == guidToRDBMSGuid(id);
  if (type != 0) condition = condition && row.Attr(row.type) == type;
  cursor.Filter().Project({row.Attr(row.id)}).Where(condition);
  return cursor.Fetch();
}

void KXBPolicyCommon::checkBaseObjectExists(KXBRdbmsTran& tran, const KXBGUID& id, int type) {
  if (isBaseObjectExists(tran, id, type)) return;
  KXB_THROW_ERROR(type == kPolicyType ? kNoPolicy : kNoObject, id.toString());
}

void KXBPolicyCommon::loadEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object,
                                          std::map<std::string, std::string>& rules) {
  rules.clear();
  forEachEffectiveRule(tran, object,
                       [&](const std::string& name, const std::string& value, int) { rules.emplace(name, value); });
}

void KXBPolicyCommon::loadEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, EffectiveRuleMap& rules) {
  rules.clear();
  forEachEffectiveRule(tran, object, [&](const std::string& name, const std::string& value, int flag) {
    rules.emplace(name, IntrEPRValue{value, flag});
  });
}

KXBGUID KXBPolicyCommon::saveEffectivePolicy(KXBRdbmsTran& tran, const KXBGUID& object, const EffectiveRuleMap& rules) {
  KXBGUID id;
  if (id.generate() != 0) KXB_THROW_ERROR(kInternal, "can't generate an effective policy id");
  EffectivePolicyAssignment old;
  ASDeleter(*tran, old).Where(old.Attr(old.object) == guidToRDBMSGuid(object)).Execute();  // its rules go along
  EffectivePolicyAssignment row;
  row.id = guidToRDBMSGuid(id);
  row.object = guidToRDBMSGuid(object);
  row.syncCount = 0;
  tran->Insert(row);
  EffectivePolicyRule rule;
  for (const auto& [name, value] : rules) {
    rule.name = name;
    rule.effectivePolicy = guidToRDBMSGuid(id);
    rule.value = value.value;
    rule.flag = value.flag;
    tran->Insert(rule);
  }
  return id;
}

}  // namespace KXB
