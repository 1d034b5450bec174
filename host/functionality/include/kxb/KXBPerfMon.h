// KXBPerfMon: the functionality kind of a node's performance monitor: its operations
// (KXBPerfMonBase) under the host's request modifiers, so that
//   agent.async(handler, "").getHistoricalValues(interval, now, &values)
// chains.
#pragma once

#include "kxb/KXBPerfMonBase.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

class KXBPerfMon : public virtual KXBPerfMonBase, public virtual KXBRequestModificator<KXBPerfMon> {
 public:
  ~KXBPerfMon() override = default;
};

}  // namespace KXB
