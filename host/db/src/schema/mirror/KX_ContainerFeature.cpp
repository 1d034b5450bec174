/*
 * Maps the KX_ContainerFeature record onto its table. Each row is keyed by its own id; container,
 * kind and name are plain columns, so the key says nothing about their combination.
 */
#include "schema/mirror/KX_ContainerFeature.h"

const ASDomain& KX_ContainerFeature::domain() {
  static const ASDomain d("KX_ContainerFeature",
                          {
                              ASColumnOf<&KX_ContainerFeature::id>("id"),
                              ASColumnOf<&KX_ContainerFeature::container>("container"),
                              ASColumnOf<&KX_ContainerFeature::kind>("kind"),
                              ASColumnOf<&KX_ContainerFeature::name>("name"),
                              ASColumnOf<&KX_ContainerFeature::value>("value"),
                          },
                          {0});
  return d;
}
