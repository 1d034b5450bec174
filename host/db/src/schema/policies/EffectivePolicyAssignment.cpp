/*
 * Binds the EffectivePolicyAssignment record to its table, keyed by id at position 0; object is a
 * plain column, so the key does not identify rows by object.
 */
#include "schema/policies/EffectivePolicyAssignment.h"

const ASDomain& EffectivePolicyAssignment::domain() {
  static const ASDomain d("EffectivePolicyAssignment",
                          {
                              ASColumnOf<&EffectivePolicyAssignment::id>("id"),
                              ASColumnOf<&EffectivePolicyAssignment::object>("object"),
                              ASColumnOf<&EffectivePolicyAssignment::syncCount>("syncCount"),
                          },
                          {0});
  return d;
}
