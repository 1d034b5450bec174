/*
 * Describes the EffectivePolicyRule table. The key lists positions 1 and 0, effectivePolicy and
 * then name, so a rule name identifies a row only within its effective policy.
 */
#include "schema/policies/EffectivePolicyRule.h"

const ASDomain& EffectivePolicyRule::domain() {
  static const ASDomain d("EffectivePolicyRule",
                          {
                              ASColumnOf<&EffectivePolicyRule::name>("name"),
                              ASColumnOf<&EffectivePolicyRule::effectivePolicy>("effectivePolicy"),
                              ASColumnOf<&EffectivePolicyRule::value>("value"),
                              ASColumnOf<&EffectivePolicyRule::flag>("flag"),
                          },
                          {1, 0});
  return d;
}
