/*
 * Maps HM_VMSerialPortDevice members to their columns. Position 0, device, is the key, so value1
 * can repeat across rows.
 */
#include "schema/mirror/HM_VMSerialPortDevice.h"

const ASDomain& HM_VMSerialPortDevice::domain() {
  static const ASDomain d("HM_VMSerialPortDevice",
                          {
                              ASColumnOf<&HM_VMSerialPortDevice::device>("device"),
                              ASColumnOf<&HM_VMSerialPortDevice::value1>("value1"),
                          },
                          {0});
  return d;
}
