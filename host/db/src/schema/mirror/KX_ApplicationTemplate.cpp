/*
 * Ties the KX_ApplicationTemplate record to its table, keyed by templateId alone; osTemplateId is
 * an ordinary column despite being an id.
 */
#include "schema/mirror/KX_ApplicationTemplate.h"

const ASDomain& KX_ApplicationTemplate::domain() {
  static const ASDomain d("KX_ApplicationTemplate",
                          {
                              ASColumnOf<&KX_ApplicationTemplate::templateId>("templateId"),
                              ASColumnOf<&KX_ApplicationTemplate::osTemplateId>("osTemplateId"),
                          },
                          {0});
  return d;
}
