/*
 * Maps HM_VMDevice members to their columns, with id as the key; vm is an ordinary column, so
 * several rows may share one.
 */
#include "schema/mirror/HM_VMDevice.h"

const ASDomain& HM_VMDevice::domain() {
  // The flags are not listed in letter order: flagB is at position 2, flagA at 6 and flagC at 7.
  // Go by position, not by letter, when addressing a column by number.
  static const ASDomain d("HM_VMDevice",
                          {
                              ASColumnOf<&HM_VMDevice::id>("id"),
                              ASColumnOf<&HM_VMDevice::vm>("vm"),
                              ASColumnOf<&HM_VMDevice::flagB>("flagB"),
                              ASColumnOf<&HM_VMDevice::systemName>("systemName"),
                              ASColumnOf<&HM_VMDevice::deviceType>("deviceType"),
                              ASColumnOf<&HM_VMDevice::text>("text"),
                              ASColumnOf<&HM_VMDevice::flagA>("flagA"),
                              ASColumnOf<&HM_VMDevice::flagC>("flagC"),
                              ASColumnOf<&HM_VMDevice::location>("location"),
                              ASColumnOf<&HM_VMDevice::flagD>("flagD"),
                              ASColumnOf<&HM_VMDevice::flagE>("flagE"),
                              ASColumnOf<&HM_VMDevice::number>("number"),
                          },
                          {0});
  return d;
}
