/*
 * Maps HM_VMNetDevice members to their columns, keyed by device. The digits in the names are not
 * positions: text4 is column 2 and text2 is column 4.
 */
#include "schema/mirror/HM_VMNetDevice.h"

const ASDomain& HM_VMNetDevice::domain() {
  static const ASDomain d("HM_VMNetDevice",
                          {
                              ASColumnOf<&HM_VMNetDevice::device>("device"),
                              ASColumnOf<&HM_VMNetDevice::name>("name"),
                              ASColumnOf<&HM_VMNetDevice::text4>("text4"),
                              ASColumnOf<&HM_VMNetDevice::number>("number"),
                              ASColumnOf<&HM_VMNetDevice::text2>("text2"),
                          },
                          {0});
  return d;
}
