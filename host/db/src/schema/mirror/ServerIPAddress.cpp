/*
 * Binds the ServerIPAddress record to its table. The id column comes last, so the key is position
 * 4; a column inserted before it would leave that number pointing at the wrong column.
 */
#include "schema/mirror/ServerIPAddress.h"

const ASDomain& ServerIPAddress::domain() {
  static const ASDomain d("ServerIPAddress",
                          {
                              ASColumnOf<&ServerIPAddress::low>("low"),
                              ASColumnOf<&ServerIPAddress::kind>("kind"),
                              ASColumnOf<&ServerIPAddress::netDevice>("netDevice"),
                              ASColumnOf<&ServerIPAddress::high>("high"),
                              ASColumnOf<&ServerIPAddress::id>("id"),
                          },
                          {4});
  return d;
}
