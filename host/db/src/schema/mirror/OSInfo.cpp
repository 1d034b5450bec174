/*
 * Binds the OSInfo record to its table, keyed by id at position 0; platform and name are ordinary
 * columns, as are third and fourth.
 */
#include "schema/mirror/OSInfo.h"

const ASDomain& OSInfo::domain() {
  static const ASDomain d("OSInfo",
                          {
                              ASColumnOf<&OSInfo::id>("id"),
                              ASColumnOf<&OSInfo::platform>("platform"),
                              ASColumnOf<&OSInfo::name>("name"),
                              ASColumnOf<&OSInfo::third>("third"),
                              ASColumnOf<&OSInfo::fourth>("fourth"),
                          },
                          {0});
  return d;
}
