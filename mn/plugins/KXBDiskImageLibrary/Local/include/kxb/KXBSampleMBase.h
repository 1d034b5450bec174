// KXBSampleMBase and KXBSampleM: the sample-manager functionality kind, as far as the disk
// image library calls it: the two operations that keep the templates in step with the
// Library Template Storage. The sample manager's local library implements the kind and
// registers it in the kit's sample-manager multiplexer; this library reaches it only
// through KXBSampleMAgent, never by linking it.
#pragma once

#include "kxb/KXBFunctional.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBSampleMBase : public KXBFunctional {
 public:
  ~KXBSampleMBase() override = default;
  // Rebuilds the templates from the Library Template Storage. 0 on success.
  virtual int syncFileShare() = 0;
  // Refreshes the templates' status after the storage was probed. 0 on success.
  virtual int updateTemplatesStatus() = 0;
};

class KXBSampleM : public virtual KXBRequestModificator<KXBSampleM>, public virtual KXBSampleMBase {
 public:
  ~KXBSampleM() override = default;
  KXBSampleM& getThis() override { return *this; }
};

}  // namespace KXB
