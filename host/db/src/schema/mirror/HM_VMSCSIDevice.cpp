/*
 * Maps only device, which is also the key, so a row carries no further data.
 */
#include "schema/mirror/HM_VMSCSIDevice.h"

const ASDomain& HM_VMSCSIDevice::domain() {
  static const ASDomain d("HM_VMSCSIDevice",
                          {
                              ASColumnOf<&HM_VMSCSIDevice::device>("device"),
                          },
                          {0});
  return d;
}
