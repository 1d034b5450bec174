/*
 * Maps HM_VMHardDiskDevice members to their columns. The key is device, with no separate id, and
 * value1 to value9 are plain columns.
 */
#include "schema/mirror/HM_VMHardDiskDevice.h"

const ASDomain& HM_VMHardDiskDevice::domain() {
  // With device at position 0, each value's number equals its position: value5 is column 5.
  // Inserting a column before them would break that match.
  static const ASDomain d("HM_VMHardDiskDevice",
                          {
                              ASColumnOf<&HM_VMHardDiskDevice::device>("device"),
                              ASColumnOf<&HM_VMHardDiskDevice::value1>("value1"),
                              ASColumnOf<&HM_VMHardDiskDevice::value2>("value2"),
                              ASColumnOf<&HM_VMHardDiskDevice::value3>("value3"),
                              ASColumnOf<&HM_VMHardDiskDevice::value4>("value4"),
                              ASColumnOf<&HM_VMHardDiskDevice::value5>("value5"),
                              ASColumnOf<&HM_VMHardDiskDevice::value6>("value6"),
                              ASColumnOf<&HM_VMHardDiskDevice::value7>("value7"),
                              ASColumnOf<&HM_VMHardDiskDevice::value8>("value8"),
                              ASColumnOf<&HM_VMHardDiskDevice::value9>("value9"),
                          },
                          {0});
  return d;
}
