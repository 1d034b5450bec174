// KXBAuthName: how a caller authenticated: two optional names (user, then domain) and the
// identifier of the authority. Plain value.
#pragma once

#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

struct KXBAuthName {
  KXBOptionalProperty<std::string> user;
  KXBOptionalProperty<std::string> domain;
  KXBGUID authority;
};

}  // namespace KXB
