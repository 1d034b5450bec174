#include "KXBPerfDataSlaveCollector.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>

#include "KXBPerfDataRow.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPerfMonAgent.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"
#include "kxb/KXBSerialWorker.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"
#include "kxb/KXBToken.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "schema/performance/HistoricalPerfData.h"

namespace KXB {

namespace {

// How the log names a node: its id and socket.
std::string describe(const KXBEID& node) { return KXBNodeDirectory::instance().describe(node); }

KXBEIDList groupSlaves() {
  KXBEIDList slaves;
  KXBConfiguration::getLocalConfig().getGroupSlaves(slaves);
  return slaves;
}

// The row of one object from its sample; ref is the reporting node's row, or null for the
// node's own row (which then refers to itself: each column reads the ones just written).
void fillRow(HistoricalPerfData& row, const KXBPerfMonHistoricalValue& sample, const HistoricalPerfData* ref) {
  const HistoricalPerfData& r = ref ? *ref : row;
  const double len = static_cast<double>(sample.getIntervalLength());
  auto d = [&row](std::size_t n) { return row.value(n).Get(); };
  auto rd = [&r](std::size_t n) { return r.value(n).Get(); };
  auto v = [&sample](std::size_t n) { return sample.get(n); };
  auto set = [&row](std::size_t n, double value) { row.value(n) = value; };
  set(0, v(0));
  set(1, rd(0));
  set(2, v(1));
  set(3, v(2));
  set(4, usagePercent(d(2), d(3)));
  set(5, usagePercent(d(2), rd(3)));
  set(6, v(3));
  set(7, v(4));
  set(8, usagePercent(d(6), d(7)));
  set(9, v(5));
  set(10, v(6));
  set(11, usagePercent(d(9), d(10)));
  set(12, usagePercent(d(9), rd(10)));
  set(13, v(7));
  set(14, v(8));
  set(15, usagePercent(d(13), d(14)));
  set(16, usagePercent(d(13), rd(14)));
  set(17, v(9));
  set(18, v(10) * len);
  set(19, usagePercent(d(17), d(18)));
  set(20, usagePercent(d(17), rd(18)));
  set(21, v(11));
  set(22, v(12) * len);
  set(23, usagePercent(d(21), d(22)));
  set(24, usagePercent(d(21), rd(22)));
  set(25, d(17) + d(21));  // both amounts together, summed like their parts
  set(26, d(18) + d(22));
  set(27, usagePercent(d(25), d(26)));
  set(28, usagePercent(d(25), rd(26)));
  set(29, v(13));
}

}  // namespace

// One request to one node's performance monitor. Its outcome is handed to the collector,
// which writes the rows of its answer (appendRows).
template <class Record, class Sample>
class KXBPerfDataSlaveCollector<Record, Sample>::PerfDataHandler : public KXBRequestHandlerAgentPrototype {
 public:
  using Collector = KXBPerfDataSlaveCollector<Record, Sample>;

  PerfDataHandler(boost::shared_ptr<Collector> collector, const KXBEID& node, std::time_t start)
      : collector_(std::move(collector)), start_(start), sentAt_(collector_->last_), node_(node) {
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", static_cast<long>(collector_->id()), static_cast<long>(start_));
  }

  void run(const HandlerSP& self) {
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", static_cast<long>(collector_->id()), static_cast<long>(start_));
    KXBTokenHolder asAgent(KXBToken::getAgentToken());
    KXBPerfMonAgent agent(node_, collector_->access());
    // The transport waits for as long as the start is worth asking for: a slow node gets
    // one request, never a second for the same start.
    const std::time_t left = start_ + collector_->cleaningRate() - clockSeconds();
    agent.async(self, "")
        .timeout(static_cast<int>(left > 1 ? left : 1), true)
        .getHistoricalValues(collector_->interval(start_), clockSeconds(), &answer_);
  }

  std::time_t start() const noexcept { return start_; }
  // The tick at which the request went out.
  std::time_t sentAt() const noexcept { return sentAt_; }
  // Given up (its start expired): an answer that comes anyway is not written.
  void giveUp() noexcept { givenUp_ = true; }
  bool givenUp() const noexcept { return givenUp_; }
  const KXBEID& node() const noexcept { return node_; }

  void handleOk() override {
    // Straight to the writes: the operator's worker may still be sending this tick's requests.
    collector_->handOverWrite([collector = collector_, self = HandlerSP(this)] { collector->answered(self); });
  }

  void handleError(const KXBRequestErrorData& error) override {
    collector_->handOver([collector = collector_, self = HandlerSP(this), code = error.code,
                          message = error.message] { collector->failed(self, code, message); });
  }

  bool hasRows() const { return answer_.count(node_) != 0; }

  // The rows of the answer: the node's own (referring to itself) and one per environment
  // of the node, each against the node's row. None when the answer lacks the node's entry.
  void appendRows(KXBPerfDataRowWriter& writer) const {
    const long id = static_cast<long>(collector_->id());
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", id, static_cast<long>(start_));
    const auto own = answer_.find(node_);
    if (own == answer_.end()) {
      // The node's fault, not the host's; one that keeps answering so is named once.
      const bool first = collector_->failing_.failed(node_.toString());
      KXB_LOG2(KXB_COMPONENT).put(first ? Log2::Warning : Log2::Trace, "id=%ld, start=%ld, %s, error=%s", id,
                                  static_cast<long>(start_), describe(node_).c_str(), "No data from perf_mon");
      return;
    }
    // A copy: the writer may write and reuse its own rows before the environments are done.
    Record nodeRow;
    fill(nodeRow, node_, own->second, nullptr);
    writer.add() = nodeRow;
    const KXBEnvCache* cache = envCache();
    const KXBEnvCache::EnvValuesListPtr envs = cache ? cache->getEnvList() : nullptr;
    // The node's mistake, repeated at every tick while it lasts: named when it starts and ends.
    const std::string foreignKey = "foreign environments of " + node_.toString();
    bool foreign = false;
    for (const auto& [eid, sample] : answer_) {
      if (eid == node_) continue;
      // A node speaks for what runs on it, never for another node's environments.
      const KXBEnvCache::EnvSP env = envs ? envs->getEnv(eid) : nullptr;
      if (!env || env->getParentEID() != node_) {
        const bool first = collector_->failing_.failed(foreignKey);
        foreign = true;
        KXB_LOG2(KXB_COMPONENT).put(first ? Log2::Warning : Log2::Trace,
                                    "id=%ld, start=%ld, eid=%s is not an environment of %s%s", id,
                                    static_cast<long>(start_), eid.toString().c_str(), node_.toString().c_str(),
                                    first ? " (such values of the node are counted and left out until it sends none)" : "");
        continue;
      }
      fill(writer.add(), eid, sample, &nodeRow);
    }
    if (!foreign)
      if (const auto streak = collector_->failing_.ended(foreignKey))
        KXB_LOG2(KXB_COMPONENT).put(Log2::Notice, "id=%ld, %s sends values of its own environments only again; others' were left out %s",
                                    id, node_.toString().c_str(), streak->describe().c_str());
  }

 private:
  // The row lies in the slot of start and describes the slot before it (see the header).
  void fill(Record& row, const KXBEID& object, const Sample& sample, const Record* ref) const {
    row.guid = guidToRDBMSGuid(object);
    row.timeId = static_cast<long long>(collector_->timeID(start_));
    row.time = start_;
    fillRow(row, sample, ref);
  }

  const boost::shared_ptr<Collector> collector_;
  KXBPerfMonBase::HistoricalValues answer_;  // filled by the monitor's answer
  const std::time_t start_;                   // the tick the request is for
  const std::time_t sentAt_;
  const KXBEID node_;
  std::atomic<bool> givenUp_{false};
};

template <class Record, class Sample>
KXBPerfDataSlaveCollector<Record, Sample>::KXBPerfDataSlaveCollector(KXBOperatorAsyncPrototype* op,
                                                                    std::time_t samplingRate,
                                                                    std::time_t cleaningRate,
                                                                    std::size_t samplingNumber)
    : Level(op, samplingRate, cleaningRate, samplingNumber) {}

template <class Record, class Sample>
KXBPerfDataSlaveCollector<Record, Sample>::~KXBPerfDataSlaveCollector() = default;

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::timer(std::time_t now) {
  KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld", static_cast<long>(this->id()));
  if (!this->touchCheck(now)) return;
  repeat();
  if (this->storeCheck()) {
    if (beforeCollect_) beforeCollect_(now);
    collect(now);
  }
  if (this->cleanCheck()) this->clean();
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::repeat() {
  KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld", static_cast<long>(this->id()));
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second->start() > this->expire()) {
      ++it;
      continue;
    }
    // Its outcome may still come: the node is no longer pending for it then.
    const HandlerSP handler = it->second;
    it = pending_.erase(it);
    const bool first = failing_.failed(handler->node().toString());
    KXB_LOG2(KXB_COMPONENT).put(first ? Log2::Notice : Log2::Trace, "id=%ld, start=%ld, %s no answer before the start expired",
                                static_cast<long>(this->id()), static_cast<long>(handler->start()),
                                describe(handler->node()).c_str());
    handler->giveUp();
    handler->cancel();
  }
  const KXBEIDList slaves = groupSlaves();
  const KXBEID own = KXBConfiguration::getLocalEID();
  std::map<KXBEID, std::time_t, KXBEnvIDComparator> deferred;
  deferred.swap(deferred_);
  for (const auto& [node, start] : deferred)
    if (start > this->expire() && (node == own || slaves.count(node))) get(node, start);
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::collect(std::time_t now) {
  KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld", static_cast<long>(this->id()));
  for (const KXBEID& node : groupSlaves()) get(node, now);
  // The management node under its own id, so its rows and its Environment row are found.
  get(KXBConfiguration::getLocalEID(), now);
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::get(const KXBEID& node, std::time_t start) {
  KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, eid=%s", static_cast<long>(this->id()), node.toString().c_str());
  if (const auto running = pending_.find(node); running != pending_.end()) {
    // A request sent at this very tick (a retry beside the new slot's) is no news; a node
    // that never answers would be named at every tick: once, when it starts.
    const bool first = running->second->sentAt() < this->last_ && failing_.failed(node.toString());
    KXB_LOG2(KXB_COMPONENT).put(first ? Log2::Notice : Log2::Trace,
                                "id=%ld, %s update is still in progress: later slots wait for its answer",
                                static_cast<long>(this->id()), describe(node).c_str());
    defer(node, start);
    return;
  }
  if (start <= this->expire()) return;  // nobody is asked for a slot the ring has dropped
  const HandlerSP handler(new PerfDataHandler(this->shared_from_this(), node, start));
  pending_.emplace(node, handler);
  handler->run(handler);
}

template <class Record, class Sample>
std::vector<KXBEID> KXBPerfDataSlaveCollector<Record, Sample>::pendingNodes() const {
  std::vector<KXBEID> nodes;
  for (const auto& entry : pending_) nodes.push_back(entry.first);
  return nodes;
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::handOver(std::function<void()> job) {
  if (!worker_) {
    job();
    return;
  }
  if (!worker_->post(std::move(job)))
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld: an outcome after the operator stopped is dropped", static_cast<long>(this->id()));
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::handOverWrite(std::function<void()> job) {
  if (!writes_) {
    job();
    return;
  }
  if (!writes_->post(std::move(job)))
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld: an answer after the operator stopped is dropped", static_cast<long>(this->id()));
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::answered(const HandlerSP& handler) {
  if (handler->hasRows() && failing_.succeeded(handler->node().toString()))
    KXB_LOG2(KXB_COMPONENT).put(Log2::Notice, "id=%ld, %s answers again", static_cast<long>(this->id()),
                                describe(handler->node()).c_str());
  if (handler->givenUp()) {
    KXB_LOG2(KXB_COMPONENT).put(4, "id=%ld, start=%ld, %s answered after it was given up",
                                static_cast<long>(this->id()), static_cast<long>(handler->start()),
                                describe(handler->node()).c_str());
    return;
  }
  answers_.push_back(handler);
  if (!writes_) {
    writeAnswers();
    return;
  }
  // Answers queued meanwhile are taken before the write: it writes them all at once.
  if (writeQueued_) return;
  writeQueued_ = writes_->post([self = this->shared_from_this()] { self->writeAnswers(); });
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::failed(const HandlerSP& handler, int code, const std::string& message) {
  // A node that is down fails at every tick until it is back, and the management node may
  // have no performance monitor at all: each is logged when its failures start (a slave at
  // level 3, the management node at 4) and when it answers again.
  const bool first = failing_.failed(handler->node().toString());
  const bool own = handler->node() == KXBConfiguration::getLocalEID();
  KXB_LOG2(KXB_COMPONENT).put(!first ? Log2::Trace : own ? Log2::Notice : Log2::Warning,
                              "id=%ld, start=%ld, %s, error_code=%d, error_message=%s; asked again at each tick",
                              static_cast<long>(this->id()), static_cast<long>(handler->start()),
                              describe(handler->node()).c_str(), code, message.c_str());
  const auto found = pending_.find(handler->node());
  if (found == pending_.end() || found->second != handler) return;  // given up meanwhile
  pending_.erase(found);
  defer(handler->node(), handler->start());
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::writeAnswers() {
  writeQueued_ = false;
  std::vector<HandlerSP> batch;
  batch.swap(answers_);
  const long id = static_cast<long>(this->id());
  // Each answer all or nothing: a batch that fails is written again answer by answer, so
  // one answer the database refuses costs only its own rows.
  if (!writer_) writer_ = std::make_unique<KXBPerfDataRowWriter>();
  const auto write = [&](auto first, auto last) {
    if (std::none_of(first, last, [](const HandlerSP& h) { return h->hasRows(); })) {
      for (auto it = first; it != last; ++it) (*it)->appendRows(*writer_);  // logs the missing entry
      return true;
    }
    try {
      KXBRdbmsTran tran;
      writer_->start(tran, this->id());
      for (auto it = first; it != last; ++it) (*it)->appendRows(*writer_);
      writer_->finish();
      tran.commit();
      return true;
    } catch (const AException& e) {
      if (last - first == 1) {
        KXB_LOG2(KXB_COMPONENT).put(1, "id=%ld, start=%ld, error=%s", id, static_cast<long>((*first)->start()), e.what());
        onRdbmsError(e);
      }
      return false;
    }
  };
  if (!write(batch.begin(), batch.end()) && batch.size() > 1)
    for (auto it = batch.begin(); it != batch.end(); ++it) write(it, it + 1);
  for (const HandlerSP& handler : batch)
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", id, static_cast<long>(handler->start()));
  handOver([self = this->shared_from_this(), batch = std::move(batch)] {
    for (const HandlerSP& handler : batch) self->finished(handler->node(), handler.get());
  });
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::setWorker(std::shared_ptr<KXBSerialWorker> worker) {
  worker_ = std::move(worker);
  writes_ = std::make_shared<KXBSerialWorker>("performance history's 2-minute rows");
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::openWrites() {
  if (writes_) writes_->open();
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::closeWrites() {
  if (writes_) writes_->close();
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::finished(const KXBEID& node, const PerfDataHandler* handler) {
  const auto found = pending_.find(node);
  if (found == pending_.end() || found->second.get() != handler) return;  // given up meanwhile
  pending_.erase(found);
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::defer(const KXBEID& node, std::time_t start) {
  if (start <= this->expire()) return;
  const auto found = deferred_.find(node);
  if (found == deferred_.end() || found->second < start) deferred_[node] = start;
}

template class KXBPerfDataSlaveCollector<HistoricalPerfData, KXBPerfMonHistoricalValue>;

}  // namespace KXB
