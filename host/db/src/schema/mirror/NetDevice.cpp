/*
 * Describes the NetDevice table as seven columns bound to record members. The key is id at
 * position 0; owner and name stay outside it, and columns appended at the end leave the key
 * position unchanged.
 */
#include "schema/mirror/NetDevice.h"

const ASDomain& NetDevice::domain() {
  static const ASDomain d("NetDevice",
                          {
                              ASColumnOf<&NetDevice::id>("id"),
                              ASColumnOf<&NetDevice::owner>("owner"),
                              ASColumnOf<&NetDevice::name>("name"),
                              ASColumnOf<&NetDevice::flag1>("flag1"),
                              ASColumnOf<&NetDevice::flag2>("flag2"),
                              ASColumnOf<&NetDevice::number>("number"),
                              ASColumnOf<&NetDevice::text2>("text2"),
                          },
                          {0});
  return d;
}
