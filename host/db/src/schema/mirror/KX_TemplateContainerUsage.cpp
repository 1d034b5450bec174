/*
 * Binds the KX_TemplateContainerUsage record to its table; container and versionId together form
 * the key, leaving no column outside it.
 */
#include "schema/mirror/KX_TemplateContainerUsage.h"

const ASDomain& KX_TemplateContainerUsage::domain() {
  static const ASDomain d("KX_TemplateContainerUsage",
                          {
                              ASColumnOf<&KX_TemplateContainerUsage::container>("container"),
                              ASColumnOf<&KX_TemplateContainerUsage::versionId>("versionId"),
                          },
                          {0, 1});
  return d;
}
