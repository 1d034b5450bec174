// KXBSampleMBase and KXBSampleM: the sample-manager functionality kind. The sample
// manager's local library implements it and registers it in the kit's sample-manager
// multiplexer; the disk image library and the host reach it only through KXBSampleMAgent,
// never by linking it.
//
// The nine operations are declared in slot order; callers that hold the interface reach
// an implementation's bodies through this order, so it is part of the contract. Every
// operation returns 0 on success and -1 (reinstall: the node's result) on failure, with
// the last-error text set where the operation has a text of its own.
#pragma once

#include <vector>

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBSampleMBase : public KXBFunctional {
 public:
  ~KXBSampleMBase() override = default;

  // Stores a new sample under its own id (id is never written) and its files on the
  // Library Template Storage.
  virtual int add(const KXBEnvSample& sample, KXBGUID* id) = 0;
  virtual int del(const KXBGUIDSet& ids) = 0;
  // The stored samples of ids, every stored template for an empty set.
  virtual int get(KXBEnvSampleList* samples, const KXBGUIDSet& ids) = 0;
  // Replaces the configuration of sample id by sample's; *result is the sample read back.
  virtual int set(const KXBGUID& id, const KXBEnvSample& sample, KXBEnvSample* result) = 0;
  // Stores *sample as it comes from a node (eid is not used; id names it in progress).
  virtual int importSample(const KXBEID& eid, const KXBGUID& id, KXBEnvSample* sample) = 0;
  virtual int clone(const KXBGUID& id, KXBGUID* newId) = 0;
  // Rebuilds the templates from the Library Template Storage.
  virtual int syncFileShare() = 0;
  // Refreshes the templates' status after the storage was probed.
  virtual int updateTemplatesStatus() = 0;
  // Reinstalls virtual machine vm from its base sample.
  virtual int reinstall(const KXBEID& vm) = 0;
};

class KXBSampleM : public virtual KXBRequestModificator<KXBSampleM>, public virtual KXBSampleMBase {
 public:
  ~KXBSampleM() override = default;
  KXBSampleM& getThis() override { return *this; }
};

}  // namespace KXB
