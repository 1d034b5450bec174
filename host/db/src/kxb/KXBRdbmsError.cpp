#include "kxb/KXBRdbmsError.h"

#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"
#include "sqbind/AException.h"

namespace KXB {

int onRdbmsError(const AException& error) {
  // The server's text may quote data; it is passed as data, never as a format.
  setErrorMessageText(error.what());
  KXB_LOG2("kxbdb").put(Log2::Error, "database error %u (%s): %s", error.code(), error.sqlState().c_str(),
                        error.what());
  return -1;
}

}  // namespace KXB
