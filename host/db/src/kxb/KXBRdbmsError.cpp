#include "kxb/KXBRdbmsError.h"

#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"
#include "kxb/LogContext.h"
#include "sqbind/AException.h"

namespace KXB {

int onRdbmsError(const AException& error) {
  // The server's text names the schema's tables, columns and constraints and may quote data:
  // it is for the log, with the request it failed, never for the client's answer. It is
  // passed as data, never as a format.
  const std::string& context = logContext();
  KXB_LOG2("kxbdb").put(Log2::Error, "database error %u (%s)%s%s: %s", error.code(), error.sqlState().c_str(),
                        context.empty() ? "" : " in ", context.c_str(), error.what());
  setErrorMessageText(kDatabaseFailureText);
  return -1;
}

}  // namespace KXB
