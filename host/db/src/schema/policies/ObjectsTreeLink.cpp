/*
 * Binds the ObjectsTreeLink record to its table, keyed by node alone; object is outside the key.
 */
#include "schema/policies/ObjectsTreeLink.h"

const ASDomain& ObjectsTreeLink::domain() {
  static const ASDomain d("ObjectsTreeLink",
                          {
                              ASColumnOf<&ObjectsTreeLink::node>("node"),
                              ASColumnOf<&ObjectsTreeLink::object>("object"),
                          },
                          {0});
  return d;
}
