/*
 * Describes the KX_OSTemplate table, keyed by templateId at position 0; platformId and
 * cpuArchitectureId are ids too, but stay outside the key.
 */
#include "schema/mirror/KX_OSTemplate.h"

const ASDomain& KX_OSTemplate::domain() {
  static const ASDomain d("KX_OSTemplate",
                          {
                              ASColumnOf<&KX_OSTemplate::templateId>("templateId"),
                              ASColumnOf<&KX_OSTemplate::platformId>("platformId"),
                              ASColumnOf<&KX_OSTemplate::cpuArchitectureId>("cpuArchitectureId"),
                              ASColumnOf<&KX_OSTemplate::complete>("complete"),
                          },
                          {0});
  return d;
}
