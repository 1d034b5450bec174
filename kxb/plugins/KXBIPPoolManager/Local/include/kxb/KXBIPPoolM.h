// KXBIPPoolM: the IP pool functionality kind: its operations (KXBIPPoolMBase) and its
// request modifiers; getThis gives the object as the kind.
#pragma once

#include "kxb/KXBIPPoolMBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBIPPoolM : public virtual KXBRequestModificator<KXBIPPoolM>, public virtual KXBIPPoolMBase {
 public:
  ~KXBIPPoolM() override = default;
  KXBIPPoolM& getThis() override { return *this; }
};

}  // namespace KXB
