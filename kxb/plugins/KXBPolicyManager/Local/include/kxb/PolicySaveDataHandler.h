// PolicySaveDataHandler: the handler of one batch of effective policies sent to a policy
// slave. The answer sets the sync counter of every effective policy of the batch: an ok
// answer marks them synchronised (-1), an error answer counts one more failed attempt
// (pending again also when it was synchronised). It goes by effective-policy id alone: an
// effective policy saved anew since has a new id and is left pending. A slave whose pushes
// fail is logged when its failures start and when a push reaches it again, not at each push.
//
// Lifetime and threads: the host holds it until it has delivered the outcome, on the
// event loop; it holds nothing but the ids, so it may outlive the operator that sent it.
#pragma once

#include <set>

#include "kxb/KXBGUID.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"

namespace KXB {

class KXBRdbmsTran;

class PolicySaveDataHandler : public KXBRequestHandlerAgentPrototype {
 public:
  // slave: the node the batch went to, for the log.
  explicit PolicySaveDataHandler(const std::set<KXBGUID>& ids, const KXBEID& slave = EID_INVALID)
      : ids_(ids), slave_(slave) {}

  void handleOk() override;
  void handleError(const KXBRequestErrorData& error) override;

  // failed 0: every id synchronised; otherwise one more failed attempt each. All or
  // nothing; 0 or the error code with the last-error text set.
  int saveSyncCount(int failed);
  // Throws 10400 for a failed attempt on an id without a row.
  static void updateSingleEffectivePolicy(KXBRdbmsTran& tran, int failed, const KXBGUID& id);

  const std::set<KXBGUID>& ids() const noexcept { return ids_; }

 private:
  const std::set<KXBGUID> ids_;
  const KXBEID slave_;
};

}  // namespace KXB
