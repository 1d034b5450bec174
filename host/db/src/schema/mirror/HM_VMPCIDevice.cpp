/*
 * Maps HM_VMPCIDevice members to their columns: device is the key and text the only other column.
 */
#include "schema/mirror/HM_VMPCIDevice.h"

const ASDomain& HM_VMPCIDevice::domain() {
  static const ASDomain d("HM_VMPCIDevice",
                          {
                              ASColumnOf<&HM_VMPCIDevice::device>("device"),
                              ASColumnOf<&HM_VMPCIDevice::text>("text"),
                          },
                          {0});
  return d;
}
