// KXG::KXGSampleMAgent: the container sample manager of one node, reached through the
// node's "kxgsamplem" operator:
//   get   1010 ids -> 2291 the node's container samples with those ids (unknown ids: none)
//   del   1010 ids -> ok
// Use as every agent: agent.sync(handler, task).get(&samples, ids) waits for the node's
// answer and returns 0 or the node's (or the transport's) code.
// One request per object; not thread-safe (see KXB::KXBRequestAgent).
#pragma once

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBRequestModificator.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXG {

class KXGSampleMBase : public KXB::KXBFunctional {
 public:
  ~KXGSampleMBase() override = default;
  virtual int get(KXB::KXBEnvSampleList* samples, const KXB::KXBGUIDSet& ids) = 0;
  virtual int del(const KXB::KXBGUIDSet& ids) = 0;
};

class KXGSampleM : public virtual KXGSampleMBase, public virtual KXB::KXBRequestModificator<KXGSampleM> {
 public:
  ~KXGSampleM() override = default;
};

class KXGSampleMAgent : public KXB::KXBRequestModificatorAgent<KXGSampleM>, public virtual KXGSampleM {
 public:
  static constexpr const char* kOperatorId = "kxgsamplem";
  static constexpr const char* kGetCommand = "get";
  static constexpr const char* kDelCommand = "del";

  using KXB::KXBRequestModificatorAgent<KXGSampleM>::KXBRequestModificatorAgent;
  ~KXGSampleMAgent() override = default;

  KXGSampleM& getThis() override { return *this; }
  // *samples is written only when the answer was read.
  int get(KXB::KXBEnvSampleList* samples, const KXB::KXBGUIDSet& ids) override;
  int del(const KXB::KXBGUIDSet& ids) override;
};

}  // namespace KXG
