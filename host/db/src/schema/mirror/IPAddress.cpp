/*
 * Binds the IPAddress record to its table. The key is given by position: 5 picks id, the last of
 * six columns, so inserting a column before it means changing that number.
 */
#include "schema/mirror/IPAddress.h"

const ASDomain& IPAddress::domain() {
  static const ASDomain d("IPAddress",
                          {
                              ASColumnOf<&IPAddress::low>("low"),
                              ASColumnOf<&IPAddress::mask>("mask"),
                              ASColumnOf<&IPAddress::netDevice>("netDevice"),
                              ASColumnOf<&IPAddress::high>("high"),
                              ASColumnOf<&IPAddress::address>("address"),
                              ASColumnOf<&IPAddress::id>("id"),
                          },
                          {5});
  return d;
}
