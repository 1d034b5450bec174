#include "sqbind/ASDeleter.h"

#include "Prepared.h"
#include "SqlWriter.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASSession.h"

ASDeleter& ASDeleter::Where(const ASComparison& condition) {
  where_ = condition;
  return *this;
}

std::uint64_t ASDeleter::Execute() {
  sqbind_detail::SqlWriter w;
  w.OpenScope(target_, {}, where_);
  // Multi-table form, so the target may carry an alias and be joined.
  w.sql = "DELETE " + w.Alias(target_);
  w.From();
  w.Where(where_);
  w.CloseScope();
  std::unique_ptr<sqbind_detail::Prepared> owned;
  session_.Run(session_.Acquire(w.sql, owned), w.params);
  return session_.RowsAffected();
}
