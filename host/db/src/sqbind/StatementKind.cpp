/*
 * Tells from the first keyword alone whether a text is a SELECT, without parsing the rest.
 */
#include "StatementKind.h"

#include <cctype>

namespace sqbind_detail {

bool isPlainSelect(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
  constexpr std::string_view kSelect = "select";
  if (sql.size() - i < kSelect.size()) return false;
  for (std::size_t k = 0; k < kSelect.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(sql[i + k])) != kSelect[k]) return false;
  const std::size_t after = i + kSelect.size();
  // The keyword must end here: (SELECT 1) passes, while selected or select_x does not.
  return after == sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[after])) || sql[after] == '_');
}

}  // namespace sqbind_detail
