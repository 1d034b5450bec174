/*
 * Collects assignments and an optional condition, then runs them as one UPDATE. Execute lets
 * SqlWriter name the sources and write the text, and the session runs it with the collected
 * values.
 */
#include "sqbind/ASUpdater.h"

#include "Prepared.h"
#include "SqlWriter.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASSession.h"

ASUpdater& ASUpdater::Set(const ASAttribute& column, const ASOperand& value) {
  assignments_.emplace_back(column, value);
  return *this;
}

ASUpdater& ASUpdater::Where(const ASComparison& condition) {
  // A second call replaces the first condition. Without one the UPDATE covers the whole table.
  where_ = condition;
  return *this;
}

std::uint64_t ASUpdater::Execute() {
  if (assignments_.empty()) throw AException("sqbind: an update without columns to set");
  std::vector<const ASAttribute*> named;
  for (const auto& [column, value] : assignments_) {
    named.push_back(&column);
    if (value.attribute()) named.push_back(&*value.attribute());
  }
  sqbind_detail::SqlWriter w;
  // Opened before anything is written, since Attribute needs the aliases. Other records named by a
  // value or the condition become further sources, as in UPDATE `T` t0, `U` t1.
  w.OpenScope(target_, named, where_);
  w.sql = "UPDATE ";
  w.Sources();
  w.sql += " SET ";
  for (std::size_t i = 0; i < assignments_.size(); ++i) {
    if (i) w.sql += ", ";
    w.Attribute(assignments_[i].first);
    w.sql += " = ";
    w.Operand(assignments_[i].second);
  }
  w.Where(where_);
  w.CloseScope();
  std::unique_ptr<sqbind_detail::Prepared> owned;
  session_.Run(session_.Acquire(w.sql, owned), w.params);
  return session_.RowsAffected();
}
