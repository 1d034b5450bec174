/*
 * Maps HM_VMSoundDevice members to their columns. The key is device alone; value1 and value2 do
 * not take part in identifying a row.
 */
#include "schema/mirror/HM_VMSoundDevice.h"

const ASDomain& HM_VMSoundDevice::domain() {
  static const ASDomain d("HM_VMSoundDevice",
                          {
                              ASColumnOf<&HM_VMSoundDevice::device>("device"),
                              ASColumnOf<&HM_VMSoundDevice::value1>("value1"),
                              ASColumnOf<&HM_VMSoundDevice::value2>("value2"),
                          },
                          {0});
  return d;
}
