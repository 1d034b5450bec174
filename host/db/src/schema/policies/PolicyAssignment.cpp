/*
 * Describes the PolicyAssignment table, keyed by seq, the last column at position 4. Object and
 * policy are not key columns, so the key does not rule out a repeated pair.
 */
#include "schema/policies/PolicyAssignment.h"

const ASDomain& PolicyAssignment::domain() {
  static const ASDomain d("PolicyAssignment",
                          {
                              ASColumnOf<&PolicyAssignment::object>("object"),
                              ASColumnOf<&PolicyAssignment::policy>("policy"),
                              ASColumnOf<&PolicyAssignment::flag>("flag"),
                              ASColumnOf<&PolicyAssignment::ordinal>("ordinal"),
                              ASColumnOf<&PolicyAssignment::seq>("seq"),
                          },
                          {4});
  return d;
}
