/*
 * Binds the KX_NetDevice record to its table; it has no id of its own, and netDevice at position 0
 * is the key.
 */
#include "schema/mirror/KX_NetDevice.h"

const ASDomain& KX_NetDevice::domain() {
  static const ASDomain d("KX_NetDevice",
                          {
                              ASColumnOf<&KX_NetDevice::netDevice>("netDevice"),
                              ASColumnOf<&KX_NetDevice::text1>("text1"),
                              ASColumnOf<&KX_NetDevice::flag>("flag"),
                          },
                          {0});
  return d;
}
