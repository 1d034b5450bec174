/*
 * Maps vSecurity with the same column names as ObjectRight but no key, so IsKey is false for all
 * three columns.
 */
#include "schema/objects/vSecurity.h"

const ASDomain& vSecurity::domain() {
  static const ASDomain d("vSecurity",
                          {
                              ASColumnOf<&vSecurity::sid>("sid"),
                              ASColumnOf<&vSecurity::object>("object"),
                              ASColumnOf<&vSecurity::rightId>("rightId"),
                          },
                          {});
  return d;
}
