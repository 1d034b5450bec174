/*
 * Text helpers for case-insensitive comparison, unique names and strict decimal parsing. Letter
 * case is handled for ASCII only, whatever the locale.
 */
#include "kxb/StringUtils.h"

#include <charconv>

namespace KXB {

namespace {
constexpr char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// from_chars takes no blank, '+' or base prefix, and reports a number out of range.
template <typename T>
bool readWhole(std::string_view text, T& out) noexcept {
  // Parsed into a local so that out changes only on success. Empty text, trailing characters as in
  // "12a" and numbers out of range all fail.
  T value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (error != std::errc() || stop != end) return false;
  out = value;
  return true;
}
}  // namespace

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

int compareNoCase(std::string_view a, std::string_view b) noexcept {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII on every platform.
    auto x = static_cast<unsigned char>(lower(a[i]));
    auto y = static_cast<unsigned char>(lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// A free name stays as it is. If "a" and "a_2" are both taken, "a" becomes "a_3".
void makeUniqueName(const std::set<std::string>& names, std::string& name) {
  if (names.find(name) == names.end()) return;
  std::string candidate;
  // At most names.size() + 1 candidates can be tried before one is free.
  for (std::size_t n = 2;; ++n) {
    candidate = name;
    candidate += '_';
    candidate += std::to_string(n);
    if (names.find(candidate) == names.end()) break;
  }
  name = std::move(candidate);
}

bool strToUlong(std::string_view text, std::uint32_t& out) noexcept { return readWhole(text, out); }

bool strToLonglong(std::string_view text, long long& out) noexcept { return readWhole(text, out); }

}  // namespace KXB
