/*
 * Maps the ObjectsTree record onto its table; descendant and ancestor together are the key, and
 * depth is data about that pair.
 */
#include "schema/policies/ObjectsTree.h"

const ASDomain& ObjectsTree::domain() {
  static const ASDomain d("ObjectsTree",
                          {
                              ASColumnOf<&ObjectsTree::descendant>("descendant"),
                              ASColumnOf<&ObjectsTree::ancestor>("ancestor"),
                              ASColumnOf<&ObjectsTree::depth>("depth"),
                          },
                          {0, 1});
  return d;
}
