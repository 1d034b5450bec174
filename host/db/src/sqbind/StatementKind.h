// What kind of statement a text is, as far as the binding needs to know. Internal.
#pragma once

#include <string_view>

namespace sqbind_detail {

// True for a text that begins with the SELECT keyword (after blanks and opening parentheses).
// Anything else (WITH, SET, CALL, INSERT ... RETURNING) may change data as far as we know.
bool isPlainSelect(std::string_view sql);

}  // namespace sqbind_detail
