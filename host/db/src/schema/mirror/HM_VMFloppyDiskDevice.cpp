/*
 * Maps HM_VMFloppyDiskDevice members to their columns. The key is device itself, so a device has
 * at most one row here.
 */
#include "schema/mirror/HM_VMFloppyDiskDevice.h"

const ASDomain& HM_VMFloppyDiskDevice::domain() {
  static const ASDomain d("HM_VMFloppyDiskDevice",
                          {
                              ASColumnOf<&HM_VMFloppyDiskDevice::device>("device"),
                              ASColumnOf<&HM_VMFloppyDiskDevice::value1>("value1"),
                          },
                          {0});
  return d;
}
