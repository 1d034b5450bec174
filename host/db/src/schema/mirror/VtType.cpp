/*
 * Describes the VtType table, a list of ids and names keyed by id.
 */
#include "schema/mirror/VtType.h"

const ASDomain& VtType::domain() {
  static const ASDomain d("VtType",
                          {
                              ASColumnOf<&VtType::id>("id"),
                              ASColumnOf<&VtType::name>("name"),
                          },
                          {0});
  return d;
}
