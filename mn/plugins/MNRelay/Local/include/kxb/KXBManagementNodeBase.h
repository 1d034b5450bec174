// KXBManagementNodeBase: the operations of the management node functionality kind,
// in slot order. Implemented by KXBManagementNodeLocal; destroyable through here.
#pragma once

#include <list>
#include <map>
#include <string>

#include "kxb/KXBFunctional.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBHNLookupInfoType.h"

namespace KXB {

class KXBManagementNodeBase : public KXBFunctional {
 public:
  ~KXBManagementNodeBase() override = default;

  virtual int hnLookup(std::list<KXBHNLookupInfoType>* result) = 0;
  virtual int setHnSettings(const KXBEID& node, const std::map<std::string, std::string>& settings) = 0;
  virtual int getHnSettings(const KXBEID& node, std::map<std::string, std::string>* settings) = 0;
};

}  // namespace KXB
