// KXN::KXNEnvMAgent: the virtual-machine environment manager of one node, reached through
// the node's "kxnenvm" operator; here the three operations the sample manager uses on a
// machine:
//   start   1866 the machine            -> ok
//   stop    1866 the machine, 1190 force -> ok
//   del     1866 the machine            -> ok
// Use as every agent: agent.sync(handler, task).stop(vm, 0) waits for the node's answer and
// returns 0 or the node's (or the transport's) code.
// One request per object; not thread-safe (see KXB::KXBRequestAgent).
#pragma once

#include "kxb/KXBEnvMBase.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRequestModificator.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXN {

class KXNEnvM : public virtual KXB::KXBEnvMBase, public virtual KXB::KXBRequestModificator<KXNEnvM> {
 public:
  ~KXNEnvM() override = default;
};

class KXNEnvMAgent : public KXB::KXBRequestModificatorAgent<KXNEnvM>, public virtual KXNEnvM {
 public:
  static constexpr const char* kOperatorId = "kxnenvm";
  static constexpr const char* kStartCommand = "start";
  static constexpr const char* kStopCommand = "stop";
  static constexpr const char* kDelCommand = "del";
  static constexpr int kVmElement = 1866;
  static constexpr int kForceElement = 1190;

  using KXB::KXBRequestModificatorAgent<KXNEnvM>::KXBRequestModificatorAgent;
  ~KXNEnvMAgent() override = default;

  KXNEnvM& getThis() override { return *this; }
  int start(const KXB::KXBEID& vm) override;
  int stop(const KXB::KXBEID& vm, int force) override;
  int del(const KXB::KXBEID& vm) override;

 private:
  int send(const char* command, const KXB::KXBEID& vm, const int* force);
};

}  // namespace KXN
