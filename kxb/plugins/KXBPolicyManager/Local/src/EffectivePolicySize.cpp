#include "EffectivePolicySize.h"

#include <memory>
#include <vector>

#include "kxb/KXBEffectivePolicyAssignment.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPolicySlAgent.h"
#include "kxb/KXBWriterListT.h"

namespace KXB::EffectivePolicySize {

namespace {

// The longest a byte of text becomes in XML ("&amp;", "&#13;"), and more than the markup
// of one rule (<_2286><_2287>…</_2287><_2288>…</_2288></_2286>) or of one effective
// policy around its rules (element, object id, rules element).
constexpr std::size_t kWorstBytesPerByte = 5;
constexpr std::size_t kRuleMarkup = 64;
constexpr std::size_t kPolicyMarkup = 256;
// Below this bound the bound itself is used: writing the text would cost more than a
// batch closed early.
constexpr std::size_t kWriteFrom = std::size_t{1} << 20;

std::size_t written(const KXBGUID& object, const KXBPolicyRuleMap& rules) {
  const auto textOf = [](const std::vector<KXBEffectivePolicyAssignment>& policies) {
    KXBMessage message("set_effective_policies");
    const std::unique_ptr<KXBMessageIterator> body(message.getIterator());
    body->putObject(policies, KXBWriterList(KXBEffectivePolicyAssignment::Writer(), KXBPolicySlAgent::kPolicyElement));
    return message.toText().size();
  };
  KXBEffectivePolicyAssignment policy;
  policy.object = object;
  policy.rules = rules;
  return textOf({policy}) - textOf({});
}

template <class Rules, class ValueOf>
std::size_t bound(const Rules& rules, ValueOf valueOf) {
  std::size_t bytes = kPolicyMarkup;
  for (const auto& [name, value] : rules)
    bytes += kRuleMarkup + kWorstBytesPerByte * (name.size() + valueOf(value).size());
  return bytes;
}

}  // namespace

std::size_t inPush(const KXBGUID& object, const KXBPolicyRuleMap& rules) {
  const std::size_t cheap = bound(rules, [](const std::string& value) -> const std::string& { return value; });
  return cheap < kWriteFrom ? cheap : written(object, rules);
}

std::size_t inPush(const KXBGUID& object, const KXBPolicyCommon::EffectiveRuleMap& rules) {
  const std::size_t cheap =
      bound(rules, [](const KXBPolicyCommon::IntrEPRValue& value) -> const std::string& { return value.value; });
  if (cheap < kWriteFrom) return cheap;
  KXBPolicyRuleMap plain;
  for (const auto& [name, value] : rules) plain.emplace_hint(plain.end(), name, value.value);
  return written(object, plain);
}

}  // namespace KXB::EffectivePolicySize
