/*
 * Binds the Platform record to a table of ids and names, keyed by id.
 */
#include "schema/mirror/Platform.h"

const ASDomain& Platform::domain() {
  static const ASDomain d("Platform",
                          {
                              ASColumnOf<&Platform::id>("id"),
                              ASColumnOf<&Platform::name>("name"),
                          },
                          {0});
  return d;
}
