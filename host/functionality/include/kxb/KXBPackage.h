// KXBPackage: one package of a node's package list. Polymorphic: package lists hold
// shared handles to const packages whose dynamic class tells what they are
// (KXG::KXGPackageKXTemplate for container templates).
#pragma once

#include <string>

#include "kxb/KXBOS.h"

namespace KXB {

class KXBPackage {
 public:
  KXBPackage() = default;
  KXBPackage(const KXBPackage&) = default;
  KXBPackage& operator=(const KXBPackage&) = default;
  virtual ~KXBPackage() = default;

  std::string name;
  std::string version;
  std::string third;   // third text of the package record
  std::string fourth;  // fourth text of the package record
  KXBOS os;            // all unspecified by default
  std::string arch;
};

}  // namespace KXB
