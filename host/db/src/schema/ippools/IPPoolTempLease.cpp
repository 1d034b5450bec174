/*
 * Maps IPPoolTempLease members to their columns. Key positions {2, 0} are ipHigh, then ipLow; the
 * separate ip column is not part of the key.
 */
#include "schema/ippools/IPPoolTempLease.h"

const ASDomain& IPPoolTempLease::domain() {
  static const ASDomain d("IPPoolTempLease",
                          {
                              ASColumnOf<&IPPoolTempLease::ipLow>("ipLow"),
                              ASColumnOf<&IPPoolTempLease::endDate>("endDate"),
                              ASColumnOf<&IPPoolTempLease::ipHigh>("ipHigh"),
                              ASColumnOf<&IPPoolTempLease::ip>("ip"),
                          },
                          {2, 0});
  return d;
}
