// KXBPackageListModificationData: the event of a change of a node's package list.
#pragma once

#include "kxb/KXBGUID.h"
#include "kxb/KXBPackageList.h"

namespace KXB {

struct KXBPackageListModificationData {
  enum Action { Add = 0, Remove = 1, Update = 2 };

  int action = Add;
  KXBEID node;                // the node whose list changed
  KXBPackageList packages;    // the packages added, removed or updated
};

}  // namespace KXB
