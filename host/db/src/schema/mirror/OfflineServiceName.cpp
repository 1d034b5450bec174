/*
 * Maps the OfflineServiceName record onto a table of ids and names, with id at position 0 as key.
 */
#include "schema/mirror/OfflineServiceName.h"

const ASDomain& OfflineServiceName::domain() {
  static const ASDomain d("OfflineServiceName",
                          {
                              ASColumnOf<&OfflineServiceName::id>("id"),
                              ASColumnOf<&OfflineServiceName::name>("name"),
                          },
                          {0});
  return d;
}
