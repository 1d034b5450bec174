/*
 * Sends the commands that get and set effective policies, both under the same namespace and
 * operator. The get command writes an object id and has KXBPolicyRuleMapReader fill the caller's
 * map directly, so that map must live until the answer has been read. The set command writes a
 * list of assignments and passes no reader, as only its success or failure matters.
 */
#include "kxb/KXBPolicySlAgent.h"

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBMsgReader.h"
#include "kxb/KXBPolicyRuleMap.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {

namespace {

class RuleMapAnswerReader : public KXBMsgReader {
 public:
  explicit RuleMapAnswerReader(std::map<std::string, std::string>* rules) : rules_(rules) {}
  int read(KXBMessageIterator& answer) override {
    // With a null map the answer's body is not parsed and the read counts as a success.
    return rules_ == nullptr ? 0 : KXBPolicyRuleMapReader()(answer, *rules_);
  }

 private:
  std::map<std::string, std::string>* rules_;
};

}  // namespace

int KXBPolicySlAgent::getEffectivePolicy(std::map<std::string, std::string>* rules, const KXBGUID& object) {
  return sendCommand(
      "get_effective_policy", kNamespace, kOperator,
      [&](KXBMessageIterator& body) { return body.putObj(object, kObjectElement); },
      std::make_unique<RuleMapAnswerReader>(rules));
}

int KXBPolicySlAgent::setEffectivePolicies(const std::vector<KXBEffectivePolicyAssignment>& policies) {
  return sendCommand(
      "set_effective_policies", kNamespace, kOperator,
      [&](KXBMessageIterator& body) {
        return body.putObject(policies, KXBWriterList(KXBEffectivePolicyAssignment::Writer(), kPolicyElement));
      },
      nullptr);
}

}  // namespace KXB
