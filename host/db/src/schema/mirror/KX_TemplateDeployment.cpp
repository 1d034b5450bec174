/*
 * Describes the KX_TemplateDeployment table, whose key is the pair of positions 0 and 1, node and
 * versionId. The other four columns are data outside the key, so new ones can be appended without
 * touching it.
 */
#include "schema/mirror/KX_TemplateDeployment.h"

const ASDomain& KX_TemplateDeployment::domain() {
  static const ASDomain d("KX_TemplateDeployment",
                          {
                              ASColumnOf<&KX_TemplateDeployment::node>("node"),
                              ASColumnOf<&KX_TemplateDeployment::versionId>("versionId"),
                              ASColumnOf<&KX_TemplateDeployment::flag3>("flag3"),
                              ASColumnOf<&KX_TemplateDeployment::flag4>("flag4"),
                              ASColumnOf<&KX_TemplateDeployment::text5>("text5"),
                              ASColumnOf<&KX_TemplateDeployment::extra>("extra"),
                          },
                          {0, 1});
  return d;
}
