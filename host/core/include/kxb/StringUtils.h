// Small string helpers. ASCII only: letters outside A-Z are left as they are.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace KXB {

// A lower-case copy.
std::string toLower(std::string_view text);

// strcasecmp over the whole strings (embedded NULs included): negative, zero, positive.
int compareNoCase(std::string_view a, std::string_view b) noexcept;

// Changes name so that it is not in names: appends "_2", "_3", … to the original name
// and takes the first that is free. A name already outside the set is left unchanged.
void makeUniqueName(const std::set<std::string>& names, std::string& name);

// The whole text read as a decimal number: digits only (strToLonglong also takes one
// leading '-'); no blank, '+' or base prefix. False for any other text or a number out of
// range, out then unchanged: a bad number never reads as a silent zero.
bool strToUlong(std::string_view text, std::uint32_t& out) noexcept;
bool strToLonglong(std::string_view text, long long& out) noexcept;

}  // namespace KXB
