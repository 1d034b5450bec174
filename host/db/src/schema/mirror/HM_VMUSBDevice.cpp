/*
 * Maps the HM_VMUSBDevice record onto a two-column table; key position 0 is device.
 */
#include "schema/mirror/HM_VMUSBDevice.h"

const ASDomain& HM_VMUSBDevice::domain() {
  static const ASDomain d("HM_VMUSBDevice",
                          {
                              ASColumnOf<&HM_VMUSBDevice::device>("device"),
                              ASColumnOf<&HM_VMUSBDevice::value1>("value1"),
                          },
                          {0});
  return d;
}
