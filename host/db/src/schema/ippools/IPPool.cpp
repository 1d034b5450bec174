/*
 * Maps IPPool members to their columns, keyed by id. The gateway and both dns values are each
 * split into a Low and a High column.
 */
#include "schema/ippools/IPPool.h"

const ASDomain& IPPool::domain() {
  // Each High column stands four positions after its Low one: gatewayLow is 2, gatewayHigh 6.
  static const ASDomain d("IPPool",
                          {
                              ASColumnOf<&IPPool::id>("id"),
                              ASColumnOf<&IPPool::netmask>("netmask"),
                              ASColumnOf<&IPPool::gatewayLow>("gatewayLow"),
                              ASColumnOf<&IPPool::dns1Low>("dns1Low"),
                              ASColumnOf<&IPPool::dns2Low>("dns2Low"),
                              ASColumnOf<&IPPool::disabled>("disabled"),
                              ASColumnOf<&IPPool::gatewayHigh>("gatewayHigh"),
                              ASColumnOf<&IPPool::dns1High>("dns1High"),
                              ASColumnOf<&IPPool::dns2High>("dns2High"),
                          },
                          {0});
  return d;
}
