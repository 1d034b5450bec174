/*
 * Maps the PolicyRule record onto its table, keyed by policy and then name (positions 1 and 0),
 * with value outside the key.
 */
#include "schema/policies/PolicyRule.h"

const ASDomain& PolicyRule::domain() {
  static const ASDomain d("PolicyRule",
                          {
                              ASColumnOf<&PolicyRule::name>("name"),
                              ASColumnOf<&PolicyRule::policy>("policy"),
                              ASColumnOf<&PolicyRule::value>("value"),
                          },
                          {1, 0});
  return d;
}
