// KXG::KXGTemplate: a template a container's configuration refers to: its name, then its
// version, both empty by default. Ordered by name, then version, byte by byte.
// Plain value: no locking.
#pragma once

#include <string>
#include <tuple>

namespace KXG {

class KXGTemplate {
 public:
  KXGTemplate() = default;
  KXGTemplate(std::string name, std::string version) : name(std::move(name)), version(std::move(version)) {}

  friend bool operator<(const KXGTemplate& a, const KXGTemplate& b) noexcept {
    return std::tie(a.name, a.version) < std::tie(b.name, b.version);
  }
  friend bool operator==(const KXGTemplate& a, const KXGTemplate& b) noexcept {
    return a.name == b.name && a.version == b.version;
  }

  std::string name;
  std::string version;
};

}  // namespace KXG
