// KXBPerfDataSlaveCollector<Record, Sample>: the 2-minute level that the nodes' performance
// monitors fill. Each tick retries the nodes whose request failed or overlapped a running
// one; once per slot it asks every group slave and the management node itself for the
// slot before, and writes one row for the node and one per environment of that node.
//
// Requests are async, at most one per node in flight: a node asked again while its
// request runs gets a deferred entry (the newest start wins) that the next tick sends. A
// failed request is deferred too, until its start expires or the node leaves the group.
// A request without an outcome for one slot is cancelled and deferred, so a node that
// never answers cannot stay pending.
//
// Lifetime and threads: made and held by its operator through boost::shared_ptr; each
// request's handler holds it too, so an outcome arriving after the operator went finds it
// alive. Ticks and outcomes run on the host's event loop, one at a time; nothing is locked.
// Instantiated for <HistoricalPerfData, KXBPerfMonHistoricalValue> only.
#pragma once

#include <ctime>
#include <map>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/intrusive_ptr.hpp>

#include "KXBPerfDataCollectorPrototypeT.h"
#include "kxb/KXBEIDList.h"

namespace KXB {

template <class Record, class Sample>
class KXBPerfDataSlaveCollector : public KXBPerfDataCollectorPrototypeT<Record>,
                                  public boost::enable_shared_from_this<KXBPerfDataSlaveCollector<Record, Sample>> {
 public:
  using Level = KXBPerfDataCollectorPrototypeT<Record>;

  KXBPerfDataSlaveCollector(KXBOperatorAsyncPrototype* op, std::time_t samplingRate, std::time_t cleaningRate,
                            std::size_t samplingNumber);
  ~KXBPerfDataSlaveCollector();

  // One tick: retries, then the slot's requests when a slot has begun, then the cleaning.
  void timer(std::time_t now);
  // Sends every deferred entry of a current group slave or of the own node; drops the
  // rest. Cancels first the requests that have run for a whole slot.
  void repeat();
  // Asks every group slave and the own node for the slot before now.
  void collect(std::time_t now);
  // Asks node for the slot before start, or defers it while its request runs.
  void get(const KXBEID& node, std::time_t start);

  // As they are accessed in testing.
  std::vector<KXBEID> pendingNodes() const;
  const std::map<KXBEID, std::time_t, KXBEnvIDComparator>& deferredNodes() const noexcept { return deferred_; }

 private:
  class PerfDataHandler;
  struct Pending {
    boost::intrusive_ptr<PerfDataHandler> handler;
    std::time_t sentAt;  // the tick that sent it
  };

  // The outcome of handler's request: the node leaves pending, unless a newer request has
  // replaced it there; a failed one is deferred while its start has not expired.
  void finished(const KXBEID& node, const PerfDataHandler* handler, bool failed, std::time_t start);
  void defer(const KXBEID& node, std::time_t start);

  std::map<KXBEID, Pending, KXBEnvIDComparator> pending_;
  std::map<KXBEID, std::time_t, KXBEnvIDComparator> deferred_;
};

}  // namespace KXB
