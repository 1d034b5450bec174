// KXBPerfMonAgent: the performance monitor of one node of the group (the own node
// included), reached through the node's "kxbperfmon" operator. One request per object;
// for an async request the out-argument must live in the handler until the outcome.
// Not thread-safe (see KXBRequestAgent).
#pragma once

#include "kxb/KXBPerfMon.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXB {

class KXBPerfMonAgent : public KXBRequestModificatorAgent<KXBPerfMon>, public virtual KXBPerfMon {
 public:
  static constexpr const char* kOperatorId = "kxbperfmon";
  static constexpr const char* kHistoryCommand = "get_history";

  using KXBRequestModificatorAgent<KXBPerfMon>::KXBRequestModificatorAgent;
  ~KXBPerfMonAgent() override = default;

  KXBPerfMon& getThis() override { return *this; }
  // Sends get_history with the interval's start and end and now (seconds since the
  // epoch); the answer is read by readPerfMonHistory into out.
  int getHistoricalValues(const KXBTimeInterval& interval, std::time_t now, HistoricalValues* out) override;
};

}  // namespace KXB
