// Configuration values as column values. A configuration getter delivers its value
// through a reference and returns 0, or -1 when it cannot; these helpers make sure a
// failed getter never leaves a column holding a value nobody delivered.
#pragma once

#include <string>
#include <type_traits>

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"

namespace KXB {

// The value the getter delivers; a default-made one (unspecified, for an optional
// value) when it fails. Getter may be a member of a base of Config.
template <typename Config, typename Owner, typename T>
T cfgGetter(const Config& config, int (Owner::*getter)(T&) const) {
  T value{};
  if ((config.*getter)(value) == -1) return T{};
  return value;
}

}  // namespace KXB

namespace KXN {

// column = what the getter delivers (a flag as 1 or 0, a number as an integer, a text as
// it is); NULL when the getter returns -1, whatever it delivered before failing.
template <typename Column, typename Config, typename Owner, typename T>
void cfgGetterSafe(Column& column, const Config& config, int (Owner::*getter)(T&) const) {
  T value{};
  if ((config.*getter)(value) == -1) {
    column.SetNull();
    return;
  }
  if constexpr (std::is_same_v<T, bool>)
    column = value ? 1 : 0;
  else if constexpr (std::is_same_v<T, std::string>)
    column = value;
  else
    column = static_cast<int>(value);
}

}  // namespace KXN
