/*
 * Converts an optional and a plain integer to and from text with a colon between them. An empty
 * part before the colon means that the optional value is unspecified, and a text without a colon
 * leaves the plain value at 0. So "5:7", ":7" and "5" are accepted, while "", "5:" and "5x" are
 * refused; "5" is written back as "5:0".
 */
#include "kxb/KXBQoS.h"

#include <charconv>

namespace KXB {

namespace {

// from_chars accepts no leading blank or plus sign and reports overflow through ec; comparing ptr
// with end refuses trailing characters.
bool parse(std::string_view text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

int KXBQoS::fromString(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view first = text.substr(0, colon);
  std::int64_t optional = 0, plainValue = 0;
  const bool hasOptional = !first.empty();
  if (hasOptional && !parse(first, optional)) return -1;
  if (colon != std::string_view::npos && !parse(text.substr(colon + 1), plainValue)) return -1;
  if (!hasOptional && colon == std::string_view::npos) return -1;
  // Both fields change only after every part has parsed, so a refused text leaves the object as it
  // was.
  value = hasOptional ? KXBOptionalProperty<std::int64_t>(optional) : KXBOptionalProperty<std::int64_t>();
  plain.set(plainValue);
  return 0;
}

std::string KXBQoS::toString() const {
  std::string text = value.isSpecified() ? std::to_string(value.get()) : std::string();
  return text + ":" + std::to_string(plain.get());
}

}  // namespace KXB
