// KXB::KXBEnvMBase: what an environment manager does to one environment: start, stop and
// delete it. Each call returns 0 or the manager's code; a node's manager is reached through
// its agent (KXN::KXNEnvMAgent), which makes the calls requests to the node.
#pragma once

#include "kxb/KXBFunctional.h"
#include "kxb/KXBGUID.h"

namespace KXB {

class KXBEnvMBase : public KXBFunctional {
 public:
  ~KXBEnvMBase() override = default;
  virtual int start(const KXBEID& vm) = 0;
  // force 0: the environment shuts down as it would itself.
  virtual int stop(const KXBEID& vm, int force) = 0;
  virtual int del(const KXBEID& vm) = 0;
};

}  // namespace KXB
