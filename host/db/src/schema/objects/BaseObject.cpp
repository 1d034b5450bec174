/*
 * Binds the BaseObject record to its table, keyed by id alone; parent, type and name are ordinary
 * columns, so the key does not depend on where an object sits.
 */
#include "schema/objects/BaseObject.h"

const ASDomain& BaseObject::domain() {
  static const ASDomain d("BaseObject",
                          {
                              ASColumnOf<&BaseObject::id>("id"),
                              ASColumnOf<&BaseObject::type>("type"),
                              ASColumnOf<&BaseObject::name>("name"),
                              ASColumnOf<&BaseObject::description>("description"),
                              ASColumnOf<&BaseObject::parent>("parent"),
                          },
                          {0});
  return d;
}
