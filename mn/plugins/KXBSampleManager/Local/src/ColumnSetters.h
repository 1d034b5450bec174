// Copying one column of a fetched row into one configuration value, the same way for
// every loader: a NULL column leaves the target as it was (an optional value stays
// unspecified, a plain one keeps its default); an integer column passed as a flag is true
// when it is not 0.
//   assignIfNotNull: into a device's field (plain or optional).
//   AttribSetter<TEnvConfig>::cfgSetter: into a configuration through its setter. A setter
//   that refuses the value is a failed check (reported through KXB::abort, which returns),
//   and the filler goes on with the next column: the values come from the database, and a
//   refused one must not stop the host.
// Stateless; on the calling thread.
#pragma once

#include <string>

#include "kxb/Debug.h"
#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBOptionalProperty.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"

namespace KXB::SampleLoaders {

inline constexpr const char* kComponent = "KXBSampleManagerLocal";
inline constexpr const char* kSourcePath = "mn/plugins/KXBSampleManager/KXBSampleMLocal";

inline void assignIfNotNull(const ASInt& column, bool& target) {
  if (column.IsNotNull()) target = column.Get() != 0;
}
inline void assignIfNotNull(const ASInt& column, int& target) {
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
    if (result != 0) KXB::abort(kComponent, kSourcePath, __LINE__, "cfgSetter", __PRETTY_FUNCTION__);
  }

  TEnvConfig& config_;
};

}  // namespace KXB::SampleLoaders
