/*
 * Describes the KX_Container table as eleven columns bound to record members, keyed by id at
 * position 0; veid is a separate column outside the key.
 */
#include "schema/mirror/KX_Container.h"

const ASDomain& KX_Container::domain() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; C++ runs this initialisation once even when several threads arrive together.
  static const ASDomain d("KX_Container",
                          {
                              ASColumnOf<&KX_Container::id>("id"),
                              ASColumnOf<&KX_Container::offlineManagement>("offlineManagement"),
                              ASColumnOf<&KX_Container::onBoot>("onBoot"),
                              ASColumnOf<&KX_Container::originSample>("originSample"),
                              ASColumnOf<&KX_Container::veRoot>("veRoot"),
                              ASColumnOf<&KX_Container::vePrivate>("vePrivate"),
                              ASColumnOf<&KX_Container::veid>("veid"),
                              ASColumnOf<&KX_Container::allowReboot>("allowReboot"),
                              ASColumnOf<&KX_Container::slmMode>("slmMode"),
                              ASColumnOf<&KX_Container::netfilterMode>("netfilterMode"),
                              ASColumnOf<&KX_Container::osTemplateVersionId>("osTemplateVersionId"),
                          },
                          {0});
  return d;
}
