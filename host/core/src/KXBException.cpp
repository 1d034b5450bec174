/*
 * Traces an exception before throwing it, and turns a caught one into a stored message text plus
 * its code as return value.
 */
#include "kxb/KXBException.h"

#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

namespace KXB {

void throwErrorImpl(const KXBException& exception, const char* file, int line) {
  // Checked first so that no Log2 is built when tracing is off.
  if (Log2::enabled(Log2::Trace))
    Log2("KXBCore", file, line, "throwErrorImpl", __PRETTY_FUNCTION__)
        .put(Log2::Trace, "raising %d: %s", exception.code(), exception.what());
  throw exception;
}

int processException(const KXBException& exception) {
  setErrorMessageText(exception.text());
  return exception.code();
}

}  // namespace KXB
