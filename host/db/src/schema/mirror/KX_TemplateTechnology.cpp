/*
 * Maps the KX_TemplateTechnology record onto its table; both columns are key, so one templateId
 * can pair with several names.
 */
#include "schema/mirror/KX_TemplateTechnology.h"

const ASDomain& KX_TemplateTechnology::domain() {
  static const ASDomain d("KX_TemplateTechnology",
                          {
                              ASColumnOf<&KX_TemplateTechnology::templateId>("templateId"),
                              ASColumnOf<&KX_TemplateTechnology::name>("name"),
                          },
                          {0, 1});
  return d;
}
