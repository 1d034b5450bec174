/*
 * Maps HM_VMOpticalDiskDevice members to their columns. A row is identified by device, and the
 * three values follow at the positions their numbers give, 1 to 3.
 */
#include "schema/mirror/HM_VMOpticalDiskDevice.h"

const ASDomain& HM_VMOpticalDiskDevice::domain() {
  static const ASDomain d("HM_VMOpticalDiskDevice",
                          {
                              ASColumnOf<&HM_VMOpticalDiskDevice::device>("device"),
                              ASColumnOf<&HM_VMOpticalDiskDevice::value1>("value1"),
                              ASColumnOf<&HM_VMOpticalDiskDevice::value2>("value2"),
                              ASColumnOf<&HM_VMOpticalDiskDevice::value3>("value3"),
                          },
                          {0});
  return d;
}
