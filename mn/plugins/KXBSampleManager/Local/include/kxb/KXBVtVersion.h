// KXBVtVersion: the three properties that decide whether a template suits an environment:
// the OS platform (the first text of the OS description), the architecture and the
// virtualisation type. All empty when built, and all empty again when a configuration
// lacks any one of them. Plain value.
#pragma once

#include <string>

namespace KXB {

struct KXBVtVersion {
  std::string vtOs;
  std::string vtArch;
  std::string vtType;
};

}  // namespace KXB
