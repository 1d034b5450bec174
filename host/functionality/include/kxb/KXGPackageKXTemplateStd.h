// KXG::KXGPackageKXTemplateStd: a container template package with the standard flag.
#pragma once

#include "kxb/KXGPackageKXTemplate.h"

namespace KXG {

class KXGPackageKXTemplateStd : public KXGPackageKXTemplate {
 public:
  bool standard = false;
};

}  // namespace KXG
