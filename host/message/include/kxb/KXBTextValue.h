// Whether a text can be a message value: UTF-8 of characters XML can carry. A store checks
// what it keeps with it, so that nothing it answers later is refused on the way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KXB {

// None when value can be a message value; else what is wrong, as a reader's sentence
// ("invalid UTF-8 (byte 3)").
std::optional<std::string> textValueFault(std::string_view value);

}  // namespace KXB
