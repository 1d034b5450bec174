/*
 * Maps the KX_Template record onto its three-column table, where the key is id and not name.
 */
#include "schema/mirror/KX_Template.h"

const ASDomain& KX_Template::domain() {
  static const ASDomain d("KX_Template",
                          {
                              ASColumnOf<&KX_Template::id>("id"),
                              ASColumnOf<&KX_Template::name>("name"),
                              ASColumnOf<&KX_Template::flags>("flags"),
                          },
                          {0});
  return d;
}
