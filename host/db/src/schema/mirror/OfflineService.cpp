/*
 * Describes the OfflineService table, where both columns are key, listed as owner first and nameId
 * second.
 */
#include "schema/mirror/OfflineService.h"

const ASDomain& OfflineService::domain() {
  static const ASDomain d("OfflineService",
                          {
                              ASColumnOf<&OfflineService::nameId>("nameId"),
                              ASColumnOf<&OfflineService::owner>("owner"),
                          },
                          {1, 0});
  return d;
}
