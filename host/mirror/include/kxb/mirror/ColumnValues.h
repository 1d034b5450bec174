// One value of an environment's configuration or device as one mirror column, both ways.
//
// Writing (the updaters): a value that was not given, or whose getter fails, is NULL,
// never a value nobody delivered. A flag is 1 or 0, a number an integer, a text as it is.
//   putValue(column, value); cfgGetter / cfgGetterSafe for a configuration's getter.
// Reading (the sample loaders): a NULL column leaves the target as it was (an optional
// value stays unspecified, a plain one keeps its default); an integer column read as a
// flag is true when it is not 0.
//   assignIfNotNull(column, target); AttribSetter<Config>::cfgSetter through a setter. A
//   setter that refuses the value is a failed check (reported through KXB::abort, which
//   returns) and the caller goes on with the next column: the values come from the
//   database, and a refused one must not stop the host.
// Stateless; on the calling thread.
#pragma once

#include <string>
#include <type_traits>

#include "kxb/AssignVStr.h"
#include "kxb/Debug.h"
#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/mirror/MirrorColumns.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"

namespace KXB {

// ---- writing ----

inline void putValue(ASInt& column, const KXBOptionalProperty<bool>& value) { assignBool(column, value); }
inline void putValue(ASInt& column, const KXBOptionalProperty<int>& value) { assignInt(column, value); }
inline void putValue(ASVStr& column, const KXBOptionalProperty<std::string>& value) { assignVStr(column, value); }
inline void putValue(ASVStr& column, const std::string& value) { column = value; }
template <typename T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void putValue(ASInt& column, T value) {
  if constexpr (std::is_same_v<T, bool>)
    column = value ? 1 : 0;
  else
    column = static_cast<int>(value);
}

// The value the getter delivers; a default-made one (unspecified, for an optional value)
// when it fails. Getter may be a member of a base of Config.
template <typename Config, typename Owner, typename T>
T cfgGetter(const Config& config, int (Owner::*getter)(T&) const) {
  T value{};
  if ((config.*getter)(value) == -1) return T{};
  return value;
}

}  // namespace KXB

namespace KXN {

// column = what the getter delivers; NULL when the getter returns -1, whatever it
// delivered before failing.
template <typename Column, typename Config, typename Owner, typename T>
void cfgGetterSafe(Column& column, const Config& config, int (Owner::*getter)(T&) const) {
  T value{};
  if ((config.*getter)(value) == -1) {
    column.SetNull();
    return;
  }
  KXB::putValue(column, value);
}

}  // namespace KXN

namespace KXB {

// ---- reading ----

inline void assignIfNotNull(const ASInt& column, bool& target) {
  if (column.IsNotNull()) target = column.Get() != 0;
}
inline void assignIfNotNull(const ASInt& column, int& target) {
  if (column.IsNotNull()) target = column.Get();
}
inline void assignIfNotNull(const ASVStr& column, std::string& target) {
  if (column.IsNotNull()) target = column.Get();
}
inline void assignIfNotNull(const ASInt& column, KXBOptionalProperty<bool>& target) {
  if (column.IsNotNull()) target.set(column.Get() != 0);
}
inline void assignIfNotNull(const ASInt& column, KXBOptionalProperty<int>& target) {
  if (column.IsNotNull()) target.set(column.Get());
}
inline void assignIfNotNull(const ASVStr& column, KXBOptionalProperty<std::string>& target) {
  if (column.IsNotNull()) target.set(column.Get());
}

// A refused value read from the database: a failed check, and the load goes on.
void reportRefusedColumnValue(const char* function);

template <class TEnvConfig>
class AttribSetter {
 public:
  explicit AttribSetter(TEnvConfig& config) noexcept : config_(config) {}

  void cfgSetter(const ASInt& column, int (TEnvConfig::*setter)(unsigned int)) {
    if (column.IsNotNull()) check((config_.*setter)(static_cast<unsigned int>(column.Get())));
  }
  void cfgSetter(const ASInt& column, int (TEnvConfig::*setter)(int)) {
    if (column.IsNotNull()) check((config_.*setter)(column.Get()));
  }
  void cfgSetter(const ASInt& column, int (TEnvConfig::*setter)(bool)) {
    if (column.IsNotNull()) check((config_.*setter)(column.Get() != 0));
  }
  void cfgSetter(const ASVStr& column, int (TEnvConfig::*setter)(const std::string&)) {
    if (column.IsNotNull()) check((config_.*setter)(column.Get()));
  }
  void cfgSetter(const ASInt& column, int (TEnvConfig::*setter)(const KXBBoolOptionalProperty&)) {
    if (column.IsNotNull()) check((config_.*setter)(KXBBoolOptionalProperty(column.Get() != 0)));
  }
  void cfgSetter(const ASVStr& column, int (TEnvConfig::*setter)(const KXBStringOptionalProperty&)) {
    if (column.IsNotNull()) check((config_.*setter)(KXBStringOptionalProperty(column.Get())));
  }

 private:
  static void check(int result) {
    if (result != 0) reportRefusedColumnValue(__PRETTY_FUNCTION__);
  }

  TEnvConfig& config_;
};

}  // namespace KXB
