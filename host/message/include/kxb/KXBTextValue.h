// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF): what a text column of the store takes. A store checks what it keeps with it, so
// that the database never refuses a client's value with its own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KXB {

// None when value is well-formed UTF-8; else where it is not ("invalid UTF-8 at byte 3").
std::optional<std::string> utf8Fault(std::string_view value);

}  // namespace KXB
