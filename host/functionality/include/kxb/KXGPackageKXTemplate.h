// KXG::KXGPackageKXTemplate: a container template as a package (an OS template or an
// application template on one).
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBPackage.h"
#include "kxb/KXBPackageList.h"

namespace KXG {

class KXGPackageKXTemplate : public KXB::KXBPackage {
 public:
  KXGPackageKXTemplate() = default;
  ~KXGPackageKXTemplate() override = default;

  const std::vector<std::string>& getTechnologyList() const noexcept { return technologies; }

  bool osTemplate = false;  // true: an OS template; false: an application template
  bool secondFlag = false;
  std::string fifthText;
  bool thirdFlag = false;
  KXB::KXBPackageList packages;
  std::vector<std::string> technologies;
};

}  // namespace KXG
