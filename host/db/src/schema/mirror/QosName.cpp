/*
 * Maps the QosName record onto a table of ids and names, keyed by id.
 */
#include "schema/mirror/QosName.h"

const ASDomain& QosName::domain() {
  static const ASDomain d("QosName",
                          {
                              ASColumnOf<&QosName::id>("id"),
                              ASColumnOf<&QosName::name>("name"),
                          },
                          {0});
  return d;
}
