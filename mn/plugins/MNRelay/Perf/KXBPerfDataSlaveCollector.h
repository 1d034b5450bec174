// KXBPerfDataSlaveCollector<Record, Sample>: the 2-minute level that the nodes' performance
// monitors fill. Each tick retries the nodes whose request failed or overlapped a running
// one; once per slot it asks every group slave and the management node itself for the
// slot before, and writes one row for the node and one per environment of that node.
//
// Which slot a row describes: a request made at tick t asks for interval(t), the 2-minute
// slot before the one holding t, and its rows are written under timeID(t) with time t.
// So a row lies in the slot after the one its data describes; a retried request keeps
// its t, and its rows land where the first try's would have.
//
// One request per node and start: a node asked again while its request runs gets a
// deferred entry instead (the newest start wins) that a tick sends once the node is free.
// A request runs until its outcome or until its start expires (cleaning rate, 3960 s);
// only then is it given up, and no request is sent, nor retried, for an expired start.
// A failed request is deferred until its start expires or the node leaves the group. A
// node's failures, a request it leaves unanswered, and its answer after them are logged
// once each: when the failing starts and when it ends (the management node, which may
// have no performance monitor at all, at level 4; a slave at level 3).
//
// Threads: with a worker (setWorker; the operator's), ticks and the request bookkeeping
// (pending and deferred nodes, failures) run on it, so those maps need no lock. Answers go
// to a second worker of the collector's own, which writes their rows and then hands the
// nodes back: so a tick's requests go out while the first answers are written, and the
// answers that arrive together are written in one transaction, many rows per statement.
// An answer whose request was given up meanwhile (an atomic mark) is not written. Without
// a worker (tests), outcomes are handled where they arrive. Lifetime: made and held by its operator through boost::shared_ptr;
// each request's handler holds it too, so an outcome arriving after the operator went
// finds it alive (its worker, closed, then refuses the work).
// Instantiated for <HistoricalPerfData, KXBPerfMonHistoricalValue> only.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/intrusive_ptr.hpp>

#include "KXBPerfDataCollectorPrototypeT.h"
#include "kxb/KXBEIDList.h"
#include "kxb/KXBFailureStreaks.h"

namespace KXB {

class KXBPerfDataRowWriter;
class KXBSerialWorker;

template <class Record, class Sample>
class KXBPerfDataSlaveCollector : public KXBPerfDataCollectorPrototypeT<Record>,
                                  public boost::enable_shared_from_this<KXBPerfDataSlaveCollector<Record, Sample>> {
 public:
  using Level = KXBPerfDataCollectorPrototypeT<Record>;

  KXBPerfDataSlaveCollector(KXBOperatorAsyncPrototype* op, std::time_t samplingRate, std::time_t cleaningRate,
                            std::size_t samplingNumber);
  ~KXBPerfDataSlaveCollector();

  // Where ticks and failures are handled: the worker the ticks run on; the answers' writes
  // get a worker of their own. Set before the first tick.
  void setWorker(std::shared_ptr<KXBSerialWorker> worker);
  // The writes' worker follows the operator's: closed (after writing what is queued) when
  // the operator disconnects, opened again by its init.
  void openWrites();
  void closeWrites();
  // Runs before a slot's requests go out, with the tick's time, and returns once done. A
  // request's rows replace the rows of the same slot one ring earlier: the operator has the
  // coarser levels aggregate whatever is due first, so no period loses a slot to a row of
  // the new turn (after the host was down, this tick may come before the tree's).
  void setBeforeCollect(std::function<void(std::time_t)> hook) { beforeCollect_ = std::move(hook); }

  // One tick: retries, then the slot's requests when a slot has begun, then the cleaning.
  void timer(std::time_t now);
  // Gives up the requests whose start expired, then sends every deferred entry of a
  // current group slave or of the own node whose start has not expired; drops the rest.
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
  using HandlerSP = boost::intrusive_ptr<PerfDataHandler>;

  // Runs job where ticks and failures are handled (see setWorker).
  void handOver(std::function<void()> job);
  // Runs job where answers are written.
  void handOverWrite(std::function<void()> job);
  // A handler's answer (on the writes' worker): kept for the next write of answers.
  void answered(const HandlerSP& handler);
  // A handler's failure: logged, and deferred while its start has not expired.
  void failed(const HandlerSP& handler, int code, const std::string& message);
  // Writes every kept answer, then lets their nodes go (on the operator's worker).
  void writeAnswers();
  // The node leaves pending, unless a newer request has replaced handler there.
  void finished(const KXBEID& node, const PerfDataHandler* handler);
  void defer(const KXBEID& node, std::time_t start);

  std::map<KXBEID, HandlerSP, KXBEnvIDComparator> pending_;
  std::map<KXBEID, std::time_t, KXBEnvIDComparator> deferred_;
  // The writes' own: answered, not yet written; whether a writeAnswers is queued.
  std::vector<HandlerSP> answers_;
  bool writeQueued_ = false;
  KXBFailureStreaks failing_;  // nodes that fail, do not answer or send others' environments: logged when it starts and ends
  std::function<void(std::time_t)> beforeCollect_;
  std::shared_ptr<KXBSerialWorker> worker_;
  std::shared_ptr<KXBSerialWorker> writes_;
  std::unique_ptr<KXBPerfDataRowWriter> writer_;  // the writes'; its buffer serves every write
};

}  // namespace KXB
