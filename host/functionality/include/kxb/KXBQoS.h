// KXBQoS: one QoS entry of an environment's configuration: a name, an optional 64-bit
// value and a plain 64-bit value (0 by default). Sets order entries by name alone, so a
// configuration holds each name once.
// Plain value: no locking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kxb/KXBOptionalProperty.h"

namespace KXB {

class KXBQoS {
 public:
  // A value meaning "no limit"; sums that reach it stay there.
  static constexpr std::int64_t unlimited = INT64_MAX;

  KXBQoS() = default;
  explicit KXBQoS(std::string name) : name(std::move(name)) {}

  // Sets both values from their text form: "V" (the optional value; the plain one 0),
  // "V:P" (both) or ":P" (the plain value; the optional one unspecified). Decimal,
  // signed. Returns 0; -1 and nothing changed for any other text.
  int fromString(std::string_view text);
  // The text form fromString reads.
  std::string toString() const;

  friend bool operator<(const KXBQoS& a, const KXBQoS& b) noexcept { return a.name < b.name; }
  friend bool operator==(const KXBQoS& a, const KXBQoS& b) noexcept {
    return a.name == b.name && a.value.isSpecified() == b.value.isSpecified() &&
           (!a.value.isSpecified() || a.value.get() == b.value.get()) && a.plain.get() == b.plain.get();
  }

  std::string name;
  KXBOptionalProperty<std::int64_t> value;  // unspecified when the entry sets no value
  KXBProperty<std::int64_t> plain;
};

}  // namespace KXB
