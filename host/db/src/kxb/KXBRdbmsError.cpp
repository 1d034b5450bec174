#include "kxb/KXBRdbmsError.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBFailureStreaks.h"
#include "kxb/Log2.h"
#include "kxb/LogContext.h"
#include "sqbind/AException.h"
#include "sqbind/ASSession.h"

namespace KXB {

namespace {

constexpr char kUnreachable[] = "the database cannot be reached";
constexpr char kFull[] = "the database has no room to write";

// Conditions of the server rather than of one request: while one lasts every request fails
// alike (a server killed under many writers fails thousands), so it is logged when it starts
// and when it ends. nullptr for a failure of its own request.
const char* conditionOf(unsigned int code) {
  if (ASSession::IsConnectionLoss(code)) return kUnreachable;
  switch (code) {
    case CR_SOCKET_CREATE_ERROR:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_IPSOCK_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_HANDSHAKE_ERR:
    case ER_CON_COUNT_ERROR:
      return kUnreachable;
    case ER_DISK_FULL:
    case ER_ERROR_ON_WRITE:
    case ER_OUT_OF_RESOURCES:
    case ER_RECORD_FILE_FULL:
    case ER_INDEX_FILE_FULL:
      return kFull;
    default:
      return nullptr;
  }
}

KXBFailureStreaks& conditions() {
  static KXBFailureStreaks* streaks = new KXBFailureStreaks;  // plug-ins may fail in static destructors
  return *streaks;
}

void endCondition(const char* condition) {
  if (const auto streak = conditions().ended(condition))
    KXB_LOG2("kxbdb").put(Log2::Notice, "%s: ended; requests failed on it %s", condition, streak->describe().c_str());
}

}  // namespace

int onRdbmsError(const AException& error) {
  // The server's text names the schema's tables, columns and constraints and may quote data:
  // it is for the log, with the request it failed, never for the client's answer. It is
  // passed as data, never as a format.
  const std::string& context = logContext();
  const char* condition = conditionOf(error.code());
  const bool first = condition == nullptr || conditions().failed(condition);
  KXB_LOG2("kxbdb").put(first ? Log2::Error : Log2::Trace, "%s%sdatabase error %u (%s)%s%s: %s%s",
                        condition != nullptr ? condition : "", condition != nullptr ? ": " : "", error.code(),
                        error.sqlState().c_str(), context.empty() ? "" : " in ", context.c_str(), error.what(),
                        condition != nullptr ? " (the requests failing on it until it ends are counted)" : "");
  setErrorMessageText(kDatabaseFailureText);
  return -1;
}

void onRdbmsServed(bool wrote) {
  if (!conditions().anyFailing()) return;
  endCondition(kUnreachable);
  if (wrote) endCondition(kFull);
}

}  // namespace KXB
