/*
 * Describes vParents with an empty key list, so IsKey answers false for both columns.
 */
#include "schema/objects/vParents.h"

const ASDomain& vParents::domain() {
  static const ASDomain d("vParents",
                          {
                              ASColumnOf<&vParents::object>("object"),
                              ASColumnOf<&vParents::ancestor>("ancestor"),
                          },
                          {});
  return d;
}
