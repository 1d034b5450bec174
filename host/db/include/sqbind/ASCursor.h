// ASCursor: runs a select on a session and fetches its rows one by one into the record
// objects its filter projects. The whole result is buffered on the client when the
// first Fetch runs, so other statements may run on the same session between fetches
// (nested lookups inside a loop over rows).
//
// The records it fetches into must stay alive and in place until the cursor closes.
// Not thread-safe; lives on the stack of one operation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sqbind/ASFilter.h"

class ASSession;
class ASRecord;

class ASCursor {
 public:
  explicit ASCursor(ASSession& session);
  // A cursor whose projection is, until the filter sets another, every column of record.
  ASCursor(ASSession& session, ASRecord& record);
  // A cursor over a SELECT written by hand, for what a filter cannot say (LIMIT, FOR
  // UPDATE, sub-selects): each '?' is bound to the next of params, each result column
  // is fetched into the next of targets. The text must be a constant of the code, and
  // params and targets must outlive the cursor. It may also CALL a stored procedure: the
  // cursor then reads the procedure's first result set, and the Fetch that finds no more
  // rows reads the rest of what the call sends, throwing an error raised after the rows.
  // Such a call counts as a write (ASSession::WriteCount).
  ASCursor(ASSession& session, std::string sql, std::vector<const ASValue*> params, std::vector<ASValue*> targets);
  ~ASCursor();
  ASCursor(const ASCursor&) = delete;
  ASCursor& operator=(const ASCursor&) = delete;

  // The filter; change it before the first Fetch.
  ASFilter& Filter() noexcept { return filter_; }

  // Runs the query on the first call; then fetches the next row. Returns false when
  // there is none. Throws AException on a database failure.
  bool Fetch();
  // Frees the result; a later Fetch runs the query again.
  void Close() noexcept;

 private:
  struct State;

  ASSession& session_;
  ASRecord* record_ = nullptr;  // default projection
  ASFilter filter_;
  std::string sql_;  // set for a cursor written by hand
  std::vector<const ASValue*> params_;
  std::vector<ASValue*> targets_;
  std::unique_ptr<State> state_;  // set while a result is open
};
