#include "KXBPerfDataSlaveCollector.h"

#include <set>

#include "KXBPerfDataRow.h"
#include "kxb/KXBConfiguration.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBPerfMonAgent.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"
#include "kxb/KXBTimeoutHandlerPrototype.h"
#include "kxb/KXBToken.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "schema/performance/HistoricalPerfData.h"

namespace KXB {

namespace {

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

// One request to one node's performance monitor; its outcome writes the node's rows.
template <class Record, class Sample>
class KXBPerfDataSlaveCollector<Record, Sample>::PerfDataHandler : public KXBRequestHandlerAgentPrototype {
 public:
  using Collector = KXBPerfDataSlaveCollector<Record, Sample>;

  PerfDataHandler(boost::shared_ptr<Collector> collector, const KXBEID& node, std::time_t start)
      : collector_(std::move(collector)), start_(start), node_(node) {
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", static_cast<long>(collector_->id()), static_cast<long>(start_));
  }

  void run(const boost::intrusive_ptr<PerfDataHandler>& self) {
    KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", static_cast<long>(collector_->id()), static_cast<long>(start_));
    KXBTokenHolder asAgent(KXBToken::getAgentToken());
    KXBPerfMonAgent agent(node_, collector_->access());
    // The transport's own bound; the collector also gives up on a request after a slot.
    agent.async(self, "")
        .timeout(static_cast<int>(collector_->id()), true)
        .getHistoricalValues(collector_->interval(start_), clockSeconds(), &answer_);
  }

  std::time_t start() const noexcept { return start_; }

  void handleOk() override {
    store();
    collector_->finished(node_, this, false, start_);
  }

  void handleError(const KXBRequestErrorData& error) override {
    KXB_LOG2(KXB_COMPONENT).put(4, "id=%ld, start=%ld, eid=%s, error_code=%d, error_message=%s",
                                static_cast<long>(collector_->id()), static_cast<long>(start_),
                                node_.toString().c_str(), error.code, error.message.c_str());
    collector_->finished(node_, this, true, start_);
  }

 private:
  void store() {
    const long id = static_cast<long>(collector_->id());
    const auto own = answer_.find(node_);
    if (own == answer_.end()) {
      KXB_LOG2(KXB_COMPONENT).put(1, "id=%ld, start=%ld, error=%s", id, static_cast<long>(start_), "No data from perf_mon");
      return;
    }
    try {
      KXBRdbmsTran tran;
      row_.guid = guidToRDBMSGuid(node_);
      write(tran, own->second, nullptr);
      nodeRow_ = row_;
      KXBEnvCache* cache = envCache();
      for (const auto& [eid, sample] : answer_) {
        if (eid == node_) continue;
        // A node speaks for what runs on it, never for another node's environments.
        const KXBEnvCache::EnvSP env = cache ? cache->getEnv(eid) : nullptr;
        if (!env || env->getParentEID() != node_) {
          KXB_LOG2(KXB_COMPONENT).put(4, "id=%ld, start=%ld, eid=%s is not an environment of %s", id,
                                      static_cast<long>(start_), eid.toString().c_str(), node_.toString().c_str());
          continue;
        }
        row_.guid = guidToRDBMSGuid(eid);
        write(tran, sample, &nodeRow_);
      }
      tran.commit();
      KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld, start=%ld", id, static_cast<long>(start_));
    } catch (const AException& e) {
      KXB_LOG2(KXB_COMPONENT).put(1, "id=%ld, start=%ld, error=%s", id, static_cast<long>(start_), e.what());
      onRdbmsError(e);
    }
  }

  void write(const KXBRdbmsTran& tran, const Sample& sample, const Record* ref) {
    row_.timeId = static_cast<long long>(collector_->timeID(start_));
    row_.time = start_;
    fillRow(row_, sample, ref);
    writePerfDataRow(tran, row_);
    updateEnvironmentUsage(collector_->id(), tran, row_);
  }

  const boost::shared_ptr<Collector> collector_;
  KXBPerfMonBase::HistoricalValues answer_;  // filled by the monitor's answer
  const std::time_t start_;                   // the tick the request is for
  Record row_;                                // the row being written
  Record nodeRow_;                            // the node's own row, the environments' reference
  const KXBEID node_;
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
  if (this->storeCheck()) collect(now);
  if (this->cleanCheck()) this->clean();
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::repeat() {
  KXB_LOG2(KXB_COMPONENT).put(6, "id=%ld", static_cast<long>(this->id()));
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (this->last_ - it->second.sentAt < this->samplingRate_) {
      ++it;
      continue;
    }
    // Its outcome may still come: finished() then finds the node no longer its own.
    const boost::intrusive_ptr<PerfDataHandler> handler = it->second.handler;
    const KXBEID node = it->first;
    it = pending_.erase(it);
    KXB_LOG2(KXB_COMPONENT).put(4, "id=%ld, eid=%s no answer for a whole slot", static_cast<long>(this->id()),
                                node.toString().c_str());
    handler->cancel();
    defer(node, handler->start());
  }
  const KXBEIDList slaves = groupSlaves();
  const KXBEID own = KXBConfiguration::getLocalEID();
  std::map<KXBEID, std::time_t, KXBEnvIDComparator> deferred;
  deferred.swap(deferred_);
  for (const auto& [node, start] : deferred)
    if (node == own || slaves.count(node)) get(node, start);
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
  if (pending_.count(node)) {
    KXB_LOG2(KXB_COMPONENT).put(4, "id=%ld, eid=%s update is still in progress", static_cast<long>(this->id()),
                                node.toString().c_str());
    deferred_[node] = start;
    return;
  }
  boost::intrusive_ptr<PerfDataHandler> handler(new PerfDataHandler(this->shared_from_this(), node, start));
  pending_.emplace(node, Pending{handler, this->last_});
  handler->run(handler);
}

template <class Record, class Sample>
std::vector<KXBEID> KXBPerfDataSlaveCollector<Record, Sample>::pendingNodes() const {
  std::vector<KXBEID> nodes;
  for (const auto& entry : pending_) nodes.push_back(entry.first);
  return nodes;
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::finished(const KXBEID& node, const PerfDataHandler* handler,
                                                          bool failed, std::time_t start) {
  const auto found = pending_.find(node);
  if (found == pending_.end() || found->second.handler.get() != handler) return;  // timed out meanwhile
  pending_.erase(found);
  if (failed) defer(node, start);
}

template <class Record, class Sample>
void KXBPerfDataSlaveCollector<Record, Sample>::defer(const KXBEID& node, std::time_t start) {
  if (start <= this->expire()) return;
  const auto found = deferred_.find(node);
  if (found == deferred_.end() || found->second < start) deferred_[node] = start;
}

template class KXBPerfDataSlaveCollector<HistoricalPerfData, KXBPerfMonHistoricalValue>;

}  // namespace KXB
