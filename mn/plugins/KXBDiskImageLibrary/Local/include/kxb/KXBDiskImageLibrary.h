// KXBDiskImageLibrary: the disk image library functionality kind: its operations
// (KXBDiskImageLibraryBase) and its request modifiers; getThis gives the object as the kind.
#pragma once

#include "kxb/KXBDiskImageLibraryBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBDiskImageLibrary : public virtual KXBRequestModificator<KXBDiskImageLibrary>,
                            public virtual KXBDiskImageLibraryBase {
 public:
  ~KXBDiskImageLibrary() override = default;
  KXBDiskImageLibrary& getThis() override { return *this; }
};

}  // namespace KXB
