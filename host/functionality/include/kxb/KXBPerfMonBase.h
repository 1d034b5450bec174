// KXBPerfMonBase: the operations of a node's performance monitor (the functionality kind
// KXBPerfMon). The monitor itself runs on each node, outside this system; the management
// node reaches it through KXBPerfMonAgent.
#pragma once

#include <ctime>
#include <map>

#include "kxb/KXBGUID.h"
#include "kxb/KXBPerfMonHistoricalValue.h"
#include "kxb/KXBTimeInterval.h"

namespace KXB {

class KXBPerfMonBase {
 public:
  using HistoricalValues = std::map<KXBEID, KXBPerfMonHistoricalValue>;

  virtual ~KXBPerfMonBase() = default;

  // The samples of the node and of every environment on it over interval, as the node
  // has them at now, keyed by node and environment; the node's own sample is keyed by the
  // id the request was addressed to. out is filled when the outcome is ok (for an async
  // request: it must live until then). 0 when the request was sent (async) or answered.
  virtual int getHistoricalValues(const KXBTimeInterval& interval, std::time_t now, HistoricalValues* out) = 0;
};

}  // namespace KXB
