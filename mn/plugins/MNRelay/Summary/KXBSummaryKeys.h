// Texts the summary compares with or counts under.
#pragma once

#include <string>

namespace KXB {

// The fallback key of a counter that cannot classify an environment.
inline const std::string& unknownKey() {
  static const std::string key = "unknown";
  return key;
}

// The container environments' type name.
inline const std::string& containerTypeName() {
  static const std::string name = "taluvenco";
  return name;
}

}  // namespace KXB
