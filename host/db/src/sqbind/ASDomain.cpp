/*
 * Holds one table's name, columns and key positions, and quotes the SQL names once at construction
 * so statement writers can reuse them.
 */
#include "sqbind/ASDomain.h"

#include <algorithm>

namespace {

std::string quoteIdentifier(const std::string& name) {
  // Identifiers are schema constants; doubling a backtick keeps even a strange one inert.
  std::string quoted = "`";
  for (char c : name) {
    // A name such as a`b comes out as `a``b`.
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + '`';
}

}  // namespace

// The quoted name is made from the member table_, since the parameter has been moved from; table_
// must therefore be declared first in the class.
ASDomain::ASDomain(std::string table, std::initializer_list<ASColumn> columns,
                   std::initializer_list<std::size_t> key)
    : table_(std::move(table)), quotedTable_(quoteIdentifier(table_)), columns_(columns), key_(key) {
  quotedColumns_.reserve(columns_.size());
  for (const ASColumn& c : columns_) quotedColumns_.push_back(quoteIdentifier(c.name));
}

bool ASDomain::IsKey(std::size_t column) const noexcept {
  return std::find(key_.begin(), key_.end(), column) != key_.end();
}
