/*
 * Maps IPPoolAllocationHint members to their columns. The key is pool alone, so a pool has at most
 * one hint row, its hint split into low and high halves.
 */
#include "schema/ippools/IPPoolAllocationHint.h"

const ASDomain& IPPoolAllocationHint::domain() {
  static const ASDomain d("IPPoolAllocationHint",
                          {
                              ASColumnOf<&IPPoolAllocationHint::pool>("pool"),
                              ASColumnOf<&IPPoolAllocationHint::hintLow>("hintLow"),
                              ASColumnOf<&IPPoolAllocationHint::hintHigh>("hintHigh"),
                              ASColumnOf<&IPPoolAllocationHint::configuredHash>("configuredHash"),
                          },
                          {0});
  return d;
}
