// BindSlot: per-column scratch space of one prepared statement: the NULL and length
// indicators the client library writes on fetch, a buffer for variable-length data
// and a MYSQL_TIME for dates. Internal to the binding; one slot per parameter or
// result column, owned by the statement and reused across executions.
#pragma once

#include <mysql.h>

#include <vector>

namespace sqbind_detail {

struct BindSlot {
  my_bool isNull = 0;
  my_bool truncated = 0;
  unsigned long length = 0;
  MYSQL_TIME time{};
  std::vector<char> buffer;  // fetch buffer of text columns; grows to the longest value
};

// The constant a NULL parameter's is_null points at; never written by the library.
extern my_bool kNullFlag;

}  // namespace sqbind_detail
