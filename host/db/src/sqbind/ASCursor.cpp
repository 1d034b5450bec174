#include "sqbind/ASCursor.h"

#include <cstring>

#include "Prepared.h"
#include "SqlWriter.h"
#include "StatementKind.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASSession.h"

using sqbind_detail::Prepared;
using sqbind_detail::isPlainSelect;

struct ASCursor::State {
  std::unique_ptr<Prepared> owned;  // set when the session's cached statement was busy
  Prepared* statement = nullptr;
  std::vector<ASValue*> targets;    // one per result column
};

ASCursor::ASCursor(ASSession& session) : session_(session) {}

ASCursor::ASCursor(ASSession& session, ASRecord& record) : session_(session), record_(&record) {}

ASCursor::ASCursor(ASSession& session, std::string sql, std::vector<const ASValue*> params,
                   std::vector<ASValue*> targets)
    : session_(session), sql_(std::move(sql)), params_(std::move(params)), targets_(std::move(targets)) {}

ASCursor::~ASCursor() { Close(); }

namespace {

// Reads what a CALL sends after its result set: further result sets (freed unread) and the
// procedure's own status, an error raised after the rows included. Until they are read the
// connection takes no other statement. -1 when all were read, else the failure's code.
int skipFurtherResults(MYSQL_STMT* stmt) noexcept {
  for (;;) {
    mysql_stmt_free_result(stmt);
    const int rc = mysql_stmt_next_result(stmt);
    if (rc != 0) return rc;
    if (mysql_stmt_field_count(stmt) > 0 && mysql_stmt_store_result(stmt) != 0) return 1;
  }
}

}  // namespace

void ASCursor::Close() noexcept {
  if (!state_) return;
  skipFurtherResults(state_->statement->stmt);
  state_->statement->busy = false;
  state_.reset();
}

bool ASCursor::Fetch() {
  if (!state_) {
    sqbind_detail::SqlWriter writer;
    if (sql_.empty()) writer.Select(filter_, record_);
    auto state = std::make_unique<State>();
    Prepared& st = session_.Acquire(sql_.empty() ? writer.sql : sql_, state->owned);
    state->statement = &st;
    session_.Run(st, sql_.empty() ? writer.params : params_, /*readOnly=*/sql_.empty() || isPlainSelect(sql_));
    // A CALL's columns are known only once it ran: its first result set is the cursor's.
    if (mysql_stmt_field_count(st.stmt) != st.results.size()) {
      st.results.resize(mysql_stmt_field_count(st.stmt));
      st.resultSlots.resize(st.results.size());
    }
    if (mysql_stmt_store_result(st.stmt) != 0) session_.FailStatement(st);
    // From here the result is held: release it on every exit.
    st.busy = true;
    state_ = std::move(state);

    const std::vector<ASAttribute>& projection = filter_.Projection();
    std::size_t columns = st.results.size();
    if (!sql_.empty() && targets_.size() != columns)
      throw AException("sqbind: " + std::to_string(targets_.size()) + " targets for " + std::to_string(columns) +
                       " columns");
    state_->targets.reserve(columns);
    for (std::size_t i = 0; i < columns && !sql_.empty(); ++i) state_->targets.push_back(targets_[i]);
    for (std::size_t i = 0; i < columns && sql_.empty(); ++i) {
      // Records are fetched into; the attribute only holds them as const for conditions.
      const ASAttribute& a = projection.empty() ? record_->Attr(i) : projection[i];
      state_->targets.push_back(&const_cast<ASRecord&>(a.Record()).Value(a.Column()));
    }
    std::memset(st.results.data(), 0, sizeof(MYSQL_BIND) * columns);
    for (std::size_t i = 0; i < columns; ++i) state_->targets[i]->BindResult(st.results[i], st.resultSlots[i]);
    if (mysql_stmt_bind_result(st.stmt, st.results.data())) session_.FailStatement(st);
  }

  Prepared& st = *state_->statement;
  int rc = mysql_stmt_fetch(st.stmt);
  if (rc == MYSQL_NO_DATA) {
    if (skipFurtherResults(st.stmt) > 0) session_.FailStatement(st);
    return false;
  }
  if (rc == 1) session_.FailStatement(st);
  if (rc == MYSQL_DATA_TRUNCATED) {
    // A text longer than its fetch buffer: grow the buffer and read the column again.
    // Other truncations (an average fetched into an integer) keep the converted value.
    bool rebind = false;
    for (std::size_t i = 0; i < st.results.size(); ++i) {
      auto& slot = st.resultSlots[i];
      MYSQL_BIND& bind = st.results[i];
      if (!slot.truncated || bind.buffer_type != MYSQL_TYPE_STRING || slot.length <= slot.buffer.size()) continue;
      slot.buffer.resize(slot.length);
      bind.buffer = slot.buffer.data();
      bind.buffer_length = slot.buffer.size();
      if (mysql_stmt_fetch_column(st.stmt, &bind, static_cast<unsigned int>(i), 0) != 0) session_.FailStatement(st);
      rebind = true;
    }
    if (rebind && mysql_stmt_bind_result(st.stmt, st.results.data())) session_.FailStatement(st);
  }
  for (std::size_t i = 0; i < state_->targets.size(); ++i) state_->targets[i]->TakeResult(st.resultSlots[i]);
  return true;
}
