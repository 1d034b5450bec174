/*
 * Maps a table whose single column, device, is also its key; a row records only that device.
 */
#include "schema/mirror/HM_VMParallelPortDevice.h"

const ASDomain& HM_VMParallelPortDevice::domain() {
  static const ASDomain d("HM_VMParallelPortDevice",
                          {
                              ASColumnOf<&HM_VMParallelPortDevice::device>("device"),
                          },
                          {0});
  return d;
}
