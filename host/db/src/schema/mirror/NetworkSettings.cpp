/*
 * Maps the NetworkSettings record onto its table; id stands last, so the key is position 3 and
 * moves if a column is inserted earlier.
 */
#include "schema/mirror/NetworkSettings.h"

const ASDomain& NetworkSettings::domain() {
  static const ASDomain d("NetworkSettings",
                          {
                              ASColumnOf<&NetworkSettings::owner>("owner"),
                              ASColumnOf<&NetworkSettings::kind>("kind"),
                              ASColumnOf<&NetworkSettings::value>("value"),
                              ASColumnOf<&NetworkSettings::id>("id"),
                          },
                          {3});
  return d;
}
