// KXG::KXGEnvCapability: a capability of a container's configuration: a name and whether
// it is on. Sets order capabilities by name alone, so a set holds each name once.
// Plain value: no locking.
#pragma once

#include <string>

namespace KXG {

class KXGEnvCapability {
 public:
  KXGEnvCapability() = default;
  KXGEnvCapability(std::string name, bool on) : name(std::move(name)), on(on) {}

  friend bool operator<(const KXGEnvCapability& a, const KXGEnvCapability& b) noexcept { return a.name < b.name; }
  friend bool operator==(const KXGEnvCapability& a, const KXGEnvCapability& b) noexcept {
    return a.name == b.name && a.on == b.on;
  }

  std::string name;
  bool on = false;
};

}  // namespace KXG
