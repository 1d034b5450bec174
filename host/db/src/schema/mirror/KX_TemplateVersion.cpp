/*
 * Binds the KX_TemplateVersion record to its table, keyed by id at position 0. The templateId and
 * version columns are not part of the key, so this mapping does not mark their pair as identifying
 * a row.
 */
#include "schema/mirror/KX_TemplateVersion.h"

const ASDomain& KX_TemplateVersion::domain() {
  static const ASDomain d("KX_TemplateVersion",
                          {
                              ASColumnOf<&KX_TemplateVersion::id>("id"),
                              ASColumnOf<&KX_TemplateVersion::templateId>("templateId"),
                              ASColumnOf<&KX_TemplateVersion::version>("version"),
                              ASColumnOf<&KX_TemplateVersion::text4>("text4"),
                              ASColumnOf<&KX_TemplateVersion::text5>("text5"),
                              ASColumnOf<&KX_TemplateVersion::standard>("standard"),
                          },
                          {0});
  return d;
}
