// readConfigElement: reads an environment configuration that a request carries whole as
// element id (the configuration's attributes are the element's children, as in the
// configuration's own message). 0 with *config made over a copy of that subtree; -1
// (target unchanged) when the request has no such element.
#pragma once

#include "kxb/KXBVEnvConfig.h"

namespace KXB {

class KXBMessageIterator;

int readConfigElement(const KXBMessageIterator& request, int id, KXBVEnvConfig* config);

}  // namespace KXB
