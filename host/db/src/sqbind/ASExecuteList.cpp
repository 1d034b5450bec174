#include "sqbind/ASExecuteList.h"

#include <memory>

#include "Prepared.h"
#include "sqbind/ASSession.h"

// Runs one statement through the session with the given values and returns the affected row count.
std::uint64_t ASExecuteList(ASSession& session, const std::string& sql, const std::vector<const ASValue*>& values) {
  std::unique_ptr<sqbind_detail::Prepared> owned;
  // If the cached statement is busy, owned holds a separate one, so it must live until the
  // function is done.
  sqbind_detail::Prepared& statement = session.Acquire(sql, owned);
  session.Run(statement, values);
  if (!statement.results.empty()) mysql_stmt_free_result(statement.stmt);  // rows nobody asked for
  return session.RowsAffected();
}
