// How many bytes an effective policy takes in a push to a policy slave, so that neither
// one effective policy nor a batch of them grows beyond what one message can carry: a
// request above the frame limit never reaches the slave, and every effective policy in
// it would stay pending for good.
#pragma once

#include <cstddef>

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessageLimits.h"
#include "kxb/KXBPolicyCommon.h"
#include "kxb/KXBPolicyRuleMap.h"

namespace KXB::EffectivePolicySize {

// What a push request may give its effective policies: a message less ample room for the
// request around them (root element, operator, namespace).
inline constexpr std::size_t kPushBudget = kMaxMessageBytes - (std::size_t{64} << 10);

// The bytes of one effective policy in a push request. Far below the budget this is a
// bound that writes nothing (every byte escaped to its longest entity); near it, the
// exact length of the text the message writer makes. Either way never less than the real
// length, so a sum of these that fits the budget fits a message.
std::size_t inPush(const KXBGUID& object, const KXBPolicyRuleMap& rules);
std::size_t inPush(const KXBGUID& object, const KXBPolicyCommon::EffectiveRuleMap& rules);

}  // namespace KXB::EffectivePolicySize
