// ASInserter: writes many rows of one table with multi-row INSERT statements, instead of
// a round trip per row. Add copies the current values of the columns named at
// construction (from their record objects) as one row; full statements go out as rows
// gather, and Flush writes the rest. Rows left unflushed are dropped by the destructor:
// a write that fails must reach the caller, never happen in a destructor.
//
// Built on ASExecuteList, the one way a statement of many rows runs.
// Statement sizes are few and fixed (a full statement, then halves down to one row for
// what is left), so the session's cache of prepared statements stays small.
// Not thread-safe; one operation's object.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "sqbind/ASAttribute.h"

class ASSession;
class ASValue;

class ASInserter {
 public:
  // columns: plain attributes of one table's record objects (no aggregates).
  ASInserter(ASSession& session, std::vector<ASAttribute> columns);
  ~ASInserter();
  ASInserter(const ASInserter&) = delete;
  ASInserter& operator=(const ASInserter&) = delete;

  // One more row: the columns' values as they are now.
  void Add();
  // Writes every row added and not yet written.
  void Flush();

 private:
  // Writes the first rows of pending_ in one statement and drops them.
  void Write(std::size_t rows);

  ASSession& session_;
  std::vector<ASAttribute> columns_;
  std::size_t rowsPerStatement_;
  std::vector<std::unique_ptr<ASValue>> pending_;  // row after row, one value per column
};
