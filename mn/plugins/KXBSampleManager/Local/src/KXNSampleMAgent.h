// KXN::KXNSampleMAgent: the virtual-machine sample manager of one node, reached through
// the node's "kxnsamplem" operator; here only its reinstall:
//   reinstall   1866 the machine's id, 2291 the sample (KXB::KXBEnvSample) -> ok
// Use as every agent: agent.sync(handler, task).progress(true).log(true).reinstall(vm,
// sample) waits for the node's answer and returns 0 or the node's (or the transport's)
// code; progress reaches the handler.
// One request per object; not thread-safe (see KXB::KXBRequestAgent).
#pragma once

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBRequestModificator.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXN {

class KXNSampleMBase : public KXB::KXBFunctional {
 public:
  ~KXNSampleMBase() override = default;
  // Reinstalls virtual machine vm from sample.
  virtual int reinstall(const KXB::KXBEID& vm, const KXB::KXBEnvSample& sample) = 0;
};

class KXNSampleM : public virtual KXNSampleMBase, public virtual KXB::KXBRequestModificator<KXNSampleM> {
 public:
  ~KXNSampleM() override = default;
};

class KXNSampleMAgent : public KXB::KXBRequestModificatorAgent<KXNSampleM>, public virtual KXNSampleM {
 public:
  static constexpr const char* kOperatorId = "kxnsamplem";
  static constexpr const char* kReinstallCommand = "reinstall";
  static constexpr int kVmElement = 1866;

  using KXB::KXBRequestModificatorAgent<KXNSampleM>::KXBRequestModificatorAgent;
  ~KXNSampleMAgent() override = default;

  KXNSampleM& getThis() override { return *this; }
  int reinstall(const KXB::KXBEID& vm, const KXB::KXBEnvSample& sample) override;
};

}  // namespace KXN
