// KXBPolicyRuleMap: the rules of a policy or of an effective policy, rule name to value,
// and its element reader and writer. They work on the element they are given: one child
// 2286 per rule, each with the name in 2287 and the value in 2288, in name order. A rule
// without a value element does not read; a repeated name keeps its first value.
#pragma once

#include <map>
#include <string>

#include "kxb/KXBWriterBase.h"

namespace KXB {

class KXBMessageIterator;

using KXBPolicyRuleMap = std::map<std::string, std::string>;

struct KXBPolicyRuleMapReader {
  static constexpr int kRuleElement = 2286;
  static constexpr int kNameElement = 2287;
  static constexpr int kValueElement = 2288;
  // 0 (also for no rule at all), or -1 when a rule does not read; the map is then unchanged.
  int operator()(const KXBMessageIterator& it, KXBPolicyRuleMap& rules) const;
};

struct KXBPolicyRuleMapWriter : KXBWriterBase {
  int operator()(KXBMessageIterator& it, const KXBPolicyRuleMap& rules) const;
};

}  // namespace KXB
