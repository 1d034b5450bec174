// The coarser levels of the performance history: a level aggregating its child's rows of
// its last complete slot, on a set clock, against a fresh database per test. The child's
// rows are written directly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "Perf/KXBPerfDataDBCollector.h"
#include "PerfTestRows.h"
#include "kxb/Clock.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using namespace perf_test;
using DBLevel = KXBPerfDataDBCollector<HistoricalPerfData>;

const KXBEID kObject{0x88, 1};
const KXBEID kOther{0x88, 2};

class PerfDBCollector : public ::testing::Test {
 protected:
  PerfDBCollector() {
    Clock::setOverride(Clock::time_point(std::chrono::seconds(kT0)));
    parent_->addChild(leaf_);
  }
  ~PerfDBCollector() override { Clock::clearOverride(); }

  // A leaf row written at time t (it describes the 2-minute slot before t's).
  void putLeafRow(const KXBEID& object, std::time_t t, const Values& values) {
    putRow(object, leaf_->timeID(t), t, values);
  }

  KXBTestDatabase database_;
  DBLevel::Handle leaf_{new DBLevel(nullptr, 120, DBLevel::kNeverClean, 32)};
  DBLevel::Handle parent_{new DBLevel(nullptr, 2880, 33 * 2880, 32)};
};

TEST_F(PerfDBCollector, APeriodAggregatesTheChildRowsDescribingItPerObjectAndColumn) {
  const Values huge = valuesFrom(1000);
  const struct {
    const char* what;
    std::time_t from;  // the period is [from, from + 2880)
  } periods[] = {
      {"the child's ring wraps inside the period", kT0 - 2880},
      {"the child's ring runs straight", kT0},
  };
  for (const auto& p : periods) {
    SCOPED_TRACE(p.what);
    {
      KXBRdbmsTran tran;
      tran->Execute("DELETE FROM HistoricalPerfData");
      tran.commit();
    }
    const std::time_t to = p.from + 2880;
    putLeafRow(kObject, p.from + 120, valuesFrom(1));  // the period's first child slot
    putLeafRow(kObject, p.from + 1200, valuesFrom(4));
    putLeafRow(kObject, to, valuesFrom(7));            // describes the slot ending at to
    putLeafRow(kObject, p.from, huge);                 // the period before
    putLeafRow(kObject, to + 120, huge);               // the period after
    putLeafRow(kObject, p.from + 600 - 32 * 120, huge);  // an older turn of the ring, same slot number
    putLeafRow(kOther, to, valuesFrom(10));
    const std::time_t a = to + 10;
    parent_->collect(a);

    const Rows rows = rowsOfLevel(2880);
    ASSERT_EQ(rows.size(), 2u);
    const auto found = rows.find({kObject.toGUID(), parent_->timeID(a)});
    ASSERT_NE(found, rows.end());
    EXPECT_EQ(found->second.time, a);
    for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) {
      const double sum = 12 + 3.0 * static_cast<double>(n);
      double expected = sum / 3;  // average
      if (n == 17 || n == 18 || n == 21 || n == 22 || n == 25 || n == 26) expected = sum;
      if (n == 29) expected = 7 + 29;  // maximum
      EXPECT_DOUBLE_EQ(found->second.d[n], expected) << "D" << n;
    }
    EXPECT_EQ(rows.at({kOther.toGUID(), parent_->timeID(a)}).d, valuesFrom(10));
  }
}

TEST_F(PerfDBCollector, APeriodIsAggregatedOnceWhenItsLastSlotsRowsCanHaveArrived) {
  putLeafRow(kObject, kT0 - 2760, valuesFrom(1));  // the period's first slot
  parent_->timer(kT0 + 10);                        // the last slot's answers are still on their way
  EXPECT_TRUE(rowsOfLevel(2880).empty());
  putLeafRow(kObject, kT0 + 15, valuesFrom(3));  // describes the last slot, [kT0 - 120, kT0)
  parent_->timer(kT0 + DBLevel::kAnswerWait - 1);
  EXPECT_TRUE(rowsOfLevel(2880).empty());
  parent_->timer(kT0 + DBLevel::kAnswerWait);
  const Rows once = rowsOfLevel(2880);
  ASSERT_EQ(once.size(), 1u);
  const Row& row = once.begin()->second;
  EXPECT_EQ(row.time, kT0 + DBLevel::kAnswerWait);
  // Both slots, each once: amounts add up, D29 keeps the peak, the rest is averaged.
  for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) {
    const bool sum = n == 17 || n == 18 || n == 21 || n == 22 || n == 25 || n == 26;
    const double expected = sum ? 2 * valuesFrom(2)[n] : n == 29 ? valuesFrom(3)[n] : valuesFrom(2)[n];
    EXPECT_DOUBLE_EQ(row.d[n], expected) << "D" << n;
  }
  putLeafRow(kObject, kT0 + 700, valuesFrom(101));  // the next period's
  parent_->timer(kT0 + DBLevel::kAnswerWait + 30);
  EXPECT_EQ(rowsOfLevel(2880), once) << "two ticks in one slot aggregate once";
  parent_->timer(kT0 + 2880 + DBLevel::kAnswerWait);  // the next slot aggregates its own period
  EXPECT_EQ(rowsOfLevel(2880).size(), 2u);
}

TEST_F(PerfDBCollector, ACoarserLevelWaitsForTheChildSlotThatRunsPastItsPeriod) {
  // 86400 is no multiple of 20160: the day ending at kDay takes the 20160 slot that began
  // in it, whose row is written only after that slot and its own last 2-minute answers.
  const DBLevel::Handle day(new DBLevel(nullptr, 86400, 33 * 86400, 32));
  const DBLevel::Handle shift = day->addChild(nullptr, 20160, 32);
  const DBLevel::Handle period = shift->addChild(nullptr, 2880, 32);
  period->addChild(leaf_);
  const std::time_t kDay = 86400 * 20838;  // 20838 days: the 20160 slot holding it begins before it
  const std::time_t shiftEnd = (kDay + 20160 - 1) / 20160 * 20160;
  ASSERT_GT(shiftEnd, kDay);
  EXPECT_EQ(day->readyAt(kDay), shiftEnd + DBLevel::kAnswerWait);
  EXPECT_LT(day->readyAt(kDay), kDay + 86400) << "inside the slot after the period";
  EXPECT_EQ(shift->readyAt(shiftEnd), shiftEnd + DBLevel::kAnswerWait);
  EXPECT_EQ(leaf_->readyAt(kDay), kDay + DBLevel::kAnswerWait);
}

TEST_F(PerfDBCollector, ARowOfTheSameSlotOneTurnAgoIsOverwrittenOnlyForObjectsThatReported) {
  const std::time_t a = kT0 + 10;
  const std::time_t turnAgo = a - 32 * 2880;
  putLeafRow(kObject, kT0, valuesFrom(1));
  putRow(kObject, parent_->timeID(a), turnAgo, valuesFrom(500));
  putRow(kOther, parent_->timeID(a), turnAgo, valuesFrom(600));  // no child rows this period
  parent_->collect(a);
  const Rows rows = rowsOfLevel(2880);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.at({kObject.toGUID(), parent_->timeID(a)}), (Row{a, valuesFrom(1)}));
  EXPECT_EQ(rows.at({kOther.toGUID(), parent_->timeID(a)}), (Row{turnAgo, valuesFrom(600)}));
}

TEST_F(PerfDBCollector, AddingAChildOfAPresentRateReplacesItAndDeletesItsRows) {
  putLeafRow(kObject, kT0, valuesFrom(1));
  putLeafRow(kObject, std::time_t{2147483647} + 120, valuesFrom(1));  // past 2038
  putRow(kObject, parent_->timeID(kT0), kT0, valuesFrom(1));
  const DBLevel::Handle replacement(new DBLevel(nullptr, 120, DBLevel::kNeverClean, 32));
  parent_->addChild(replacement);
  EXPECT_TRUE(rowsOfLevel(120).empty());
  EXPECT_EQ(rowsOfLevel(2880).size(), 1u);
  ASSERT_EQ(parent_->children().size(), 1u);
  EXPECT_EQ(parent_->children().at(120), replacement);
  EXPECT_EQ(leaf_->id(), 120);  // the old child lives on while held

  const DBLevel::Handle added = parent_->addChild(nullptr, 60, 16);
  EXPECT_EQ(parent_->children().size(), 2u);
  ASSERT_TRUE(added->touchCheck(kT0 + 1));  // cleaned after rate × (slots + 1) seconds
  EXPECT_EQ(added->expire(), kT0 + 1 - 60 * 17);
}

TEST_F(PerfDBCollector, TheLeafNeverWritesNorDeletesRows) {
  putLeafRow(kObject, kT0 - 3000, valuesFrom(1));
  putLeafRow(kObject, kT0, valuesFrom(2));
  const Rows before = rowsOfLevel(120);
  for (std::time_t t = kT0 + 10; t < kT0 + 3 * 86400; t += 3599) leaf_->timer(t);
  EXPECT_EQ(rowsOfLevel(120), before);
  EXPECT_TRUE(rowsOfLevel(2880).empty());
}

}  // namespace
}  // namespace KXB
