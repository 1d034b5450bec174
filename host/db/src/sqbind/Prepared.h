// Prepared: one prepared statement of a session with its bind arrays and slots, reused
// across executions. Internal to the binding. `busy` marks a statement whose result a
// cursor still holds; a second user of the same text gets a statement of its own.
#pragma once

#include <mysql.h>

#include <vector>

#include "BindSlot.h"

namespace sqbind_detail {

struct Prepared {
  explicit Prepared(MYSQL_STMT* s) : stmt(s) {}
  ~Prepared() { mysql_stmt_close(stmt); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  MYSQL_STMT* stmt;
  bool busy = false;
  std::vector<MYSQL_BIND> params;
  std::vector<BindSlot> paramSlots;
  std::vector<MYSQL_BIND> results;
  std::vector<BindSlot> resultSlots;
};

}  // namespace sqbind_detail
