// KXBManagementNode: the management node functionality kind: its operations
// (KXBManagementNodeBase) and its request modifiers; getThis gives the object as
// the kind. Everything else stays abstract.
#pragma once

#include "kxb/KXBManagementNodeBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBManagementNode : public virtual KXBRequestModificator<KXBManagementNode>,
                          public virtual KXBManagementNodeBase {
 public:
  ~KXBManagementNode() override = default;
  KXBManagementNode& getThis() override { return *this; }
};

}  // namespace KXB
