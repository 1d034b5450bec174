// The performance history's two operators, registered at load, both timer driven and
// without commands:
//   "kxbmasterhistoryperfslavecollector": the 2-minute level, filled from the performance
//     monitors of the group's nodes (KXBPerfDataSlaveCollector);
//   "kxbmasterhistoryperfdbcollector": the tree of coarser levels, each aggregated in the
//     database from the level below (KXBPerfDataDBCollector).
//
// Levels (rate in seconds, slots): 120 × 32 (the leaf), 2880 × 32, 20160 × 32,
// 86400 × 32, 1051200 × 32, and the root 31557600 with a ring that never wraps. The root
// and the leaf of the tree keep their rows; the 2-minute rows are deleted by the slave
// collector after 3960 seconds, every other level after 33 of its slots.
#include <future>
#include <memory>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "Perf/KXBMasterPerfDataOperatorPrototype.h"
#include "Perf/KXBPerfDataDBCollector.h"
#include "Perf/KXBPerfDataSlaveCollector.h"
#include "Perf/KXBPerfTreeCatchUp.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBPerfMonHistoricalValue.h"
#include "kxb/Log2.h"
#include "schema/performance/HistoricalPerfData.h"

namespace {

using namespace KXB;

using SlaveCollector = KXBPerfDataSlaveCollector<HistoricalPerfData, KXBPerfMonHistoricalValue>;
using DBCollector = KXBPerfDataDBCollector<HistoricalPerfData>;

constexpr std::time_t kLeafRate = 120;
constexpr std::size_t kSlots = 32;
constexpr std::time_t kSlaveCleaningRate = 3960;  // 33 slots of 2 minutes
constexpr std::time_t kRootRate = 31557600;       // 365.25 days
constexpr std::size_t kRootSlots = 2147483647;
constexpr std::time_t kLevelRates[] = {1051200, 86400, 20160, 2880};  // from the root down

class KXBMasterPerfDataSlaveOperator : public KXBMasterPerfDataOperatorPrototype {
 public:
  KXBMasterPerfDataSlaveOperator()
      : KXBMasterPerfDataOperatorPrototype("performance history's 2-minute"),
        collector_(boost::make_shared<SlaveCollector>(this, kLeafRate, kSlaveCleaningRate, kSlots)) {
    KXB_LOG2("MNRelay").put(6, "Calling");
    collector_->setWorker(worker());  // the answers' rows are written where the ticks run
    collector_->setBeforeCollect([](std::time_t now) { KXBPerfTreeCatchUp::instance().catchUp(now); });
  }
  ~KXBMasterPerfDataSlaveOperator() override = default;

  void init() override {
    collector_->openWrites();
    KXBMasterPerfDataOperatorPrototype::init();
  }
  // After the ticks' worker: the writes still queued then are done before this returns.
  void disconnect(AccesserHandle accesser) override {
    KXBMasterPerfDataOperatorPrototype::disconnect(accesser);
    collector_->closeWrites();
  }

 protected:
  void tick() override { collector_->timer(clockSeconds()); }

 private:
  const boost::shared_ptr<SlaveCollector> collector_;
};

class KXBMasterPerfDataDBOperator : public KXBMasterPerfDataOperatorPrototype {
 public:
  KXBMasterPerfDataDBOperator() : KXBMasterPerfDataOperatorPrototype("performance history's level tree") {
    KXB_LOG2("MNRelay").put(6, "%s", "KXBMasterPerfDataDBOperator");
    const DBCollector::Handle leaf(
        new DBCollector(this, kLeafRate, DBCollector::kNeverClean, kSlots));
    root_.reset(new DBCollector(this, kRootRate, DBCollector::kNeverClean, kRootSlots));
    DBCollector::Handle level = root_;
    for (const std::time_t rate : kLevelRates) level = level->addChild(this, rate, kSlots);
    level->addChild(leaf);
  }
  ~KXBMasterPerfDataDBOperator() override = default;

  void init() override {
    KXBMasterPerfDataOperatorPrototype::init();
    KXBPerfTreeCatchUp::instance().attach([this](std::time_t now) { tickAndWait(now); });
  }
  // Before the worker closes: a catch-up in progress ends first, and none comes later.
  void disconnect(AccesserHandle accesser) override {
    KXBPerfTreeCatchUp::instance().detach();
    KXBMasterPerfDataOperatorPrototype::disconnect(accesser);
  }

 protected:
  void tick() override { root_->timer(clockSeconds()); }

 private:
  // The tree's tick at now, on the worker its own ticks run on, so the tree stays on one
  // thread; a tick of the same time afterwards finds nothing more to do.
  void tickAndWait(std::time_t now) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ticked = done->get_future();
    // Only the job holds the promise: a job that throws is dropped with it, and the wait
    // ends then too.
    if (!post([this, now, done = std::move(done)] {
          root_->timer(now);
          done->set_value();
        }))
      return;
    ticked.wait();
  }

  DBCollector::Handle root_;
};

}  // namespace

namespace KXB {

KXBOpFactoryHandle factoryKXBMasterHistoricalPerfCollector =
    newOperatorFactory<KXBMasterPerfDataSlaveOperator, const char*, 1, 1, 1, true>(
        "kxbmasterhistoryperfslavecollector", "", 1024);
KXBOpFactoryHandle factoryKXBMasterHistoricalDBPerfCollector =
    newOperatorFactory<KXBMasterPerfDataDBOperator, const char*, 1, 1, 1, true>("kxbmasterhistoryperfdbcollector",
                                                                                 "", 1);

}  // namespace KXB
