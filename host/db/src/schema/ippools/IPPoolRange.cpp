/*
 * Maps IPPoolRange members to their columns; start and end are each split into Low and High
 * halves.
 */
#include "schema/ippools/IPPoolRange.h"

const ASDomain& IPPoolRange::domain() {
  // Key positions {0, 4, 1} mean pool, startHigh, startLow: the high half precedes the low.
  static const ASDomain d("IPPoolRange",
                          {
                              ASColumnOf<&IPPoolRange::pool>("pool"),
                              ASColumnOf<&IPPoolRange::startLow>("startLow"),
                              ASColumnOf<&IPPoolRange::endLow>("endLow"),
                              ASColumnOf<&IPPoolRange::netmask>("netmask"),
                              ASColumnOf<&IPPoolRange::startHigh>("startHigh"),
                              ASColumnOf<&IPPoolRange::endHigh>("endHigh"),
                          },
                          {0, 4, 1});
  return d;
}
