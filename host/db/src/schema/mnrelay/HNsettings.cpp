/*
 * Maps the HNsettings record onto its table; a setting is identified by node and name together,
 * and only value is outside the key.
 */
#include "schema/mnrelay/HNsettings.h"

const ASDomain& HNsettings::domain() {
  static const ASDomain d("HNsettings",
                          {
                              ASColumnOf<&HNsettings::node>("node"),
                              ASColumnOf<&HNsettings::name>("name"),
                              ASColumnOf<&HNsettings::value>("value"),
                          },
                          {0, 1});
  return d;
}
