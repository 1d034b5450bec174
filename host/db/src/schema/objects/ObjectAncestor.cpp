/*
 * Describes the ObjectAncestor table, where both columns are key, with ancestor listed before
 * object.
 */
#include "schema/objects/ObjectAncestor.h"

const ASDomain& ObjectAncestor::domain() {
  static const ASDomain d("ObjectAncestor",
                          {
                              ASColumnOf<&ObjectAncestor::object>("object"),
                              ASColumnOf<&ObjectAncestor::ancestor>("ancestor"),
                          },
                          {1, 0});
  return d;
}
