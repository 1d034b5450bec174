/*
 * Maps the ObjectRight record onto its table; all three columns form the key, so a row carries no
 * data beyond the combination itself.
 */
#include "schema/objects/ObjectRight.h"

const ASDomain& ObjectRight::domain() {
  static const ASDomain d("ObjectRight",
                          {
                              ASColumnOf<&ObjectRight::sid>("sid"),
                              ASColumnOf<&ObjectRight::object>("object"),
                              ASColumnOf<&ObjectRight::rightId>("rightId"),
                          },
                          {0, 1, 2});
  return d;
}
