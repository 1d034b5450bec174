/*
 * Turns one element of a request into an environment configuration.
 */
#include "ConfigElement.h"

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

int readConfigElement(const KXBMessageIterator& request, int id, KXBVEnvConfig* config) {
  // The seek moves a copy, as request is const.
  KXBMessageIterator at(request);
  if (at.seek(id) != 0) return -1;
  *config = KXBVEnvConfig(*readEnvConfigElement(at));
  return 0;
}

}  // namespace KXB
