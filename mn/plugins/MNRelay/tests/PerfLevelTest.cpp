// One level of the performance history: slot arithmetic, the tick's checks on a set clock,
// the capped percentage, the deletion of its rows, the row write and the copy into the
// Environment row, against a fresh database per test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "Perf/KXBPerfDataCollectorPrototypeT.h"
#include "Perf/KXBPerfDataRow.h"
#include "PerfTestRows.h"
#include "kxb/Clock.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using namespace perf_test;
using Level = KXBPerfDataCollectorPrototypeT<HistoricalPerfData>;

// Owner of the rows written below. It has an Environment row only in the test that calls
// addEnvironment.
const KXBEID kNode{0x77, 1};

// The clock override is static, so the destructor clears it before another test runs. Tests that
// touch rows create their own KXBTestDatabase before the first write; the others run without one.
class PerfLevel : public ::testing::Test {
 protected:
  PerfLevel() { Clock::setOverride(Clock::time_point(std::chrono::seconds(kT0))); }
  ~PerfLevel() override { Clock::clearOverride(); }
};

TEST_F(PerfLevel, SlotsRingsAndIntervals) {
  // The third argument, 3960, is 33 × 120: rows are kept one slot longer than a full ring of 32
  // slots, 3840 s.
  const Level level(nullptr, 120, 3960, 32);
  // The rate fills the bits above the lower 32, so the ids of different rates never overlap and a
  // level's rows form one contiguous range.
  const std::int64_t min = std::int64_t{120} << 32;
  EXPECT_EQ(level.minTimeID(), min);
  EXPECT_EQ(level.maxTimeID(), min + 31);
  EXPECT_EQ(level.id(), 120);
  const struct {
    const char* what;
    std::time_t a, b;
    bool same;
  } pairs[] = {
      {"one slot", kT0, kT0 + 119, true},
      {"one ring apart", kT0 + 5, kT0 + 5 + 120 * 32, true},
      {"next slot", kT0 + 119, kT0 + 120, false},
  };
  // Times 3840 s apart share an id, so the id alone does not tell which turn of the ring a row
  // belongs to; its time does.
  for (const auto& p : pairs) EXPECT_EQ(level.timeID(p.a) == level.timeID(p.b), p.same) << p.what;
  EXPECT_EQ(level.timeID(kT0 - 1), min + 31);  // the slot number wraps from 31 to 0
  EXPECT_EQ(level.timeID(kT0), min);
  // 607 s past kT0 is slot 5, since 607 / 120 rounds down to 5.
  EXPECT_EQ(level.timeID(kT0 + 120 * 5 + 7), min + 5);

  // The interval is the last complete slot: its end is t rounded down to a multiple of 120. For
  // kT0 - 1 that gives kT0 - 120, so the slot still running is left out.
  const struct {
    std::time_t t, start, end;
  } intervals[] = {
      {kT0, kT0 - 120, kT0},  // on a boundary: the slot that ends there
      {kT0 + 1, kT0 - 120, kT0},
      {kT0 - 1, kT0 - 240, kT0 - 120},
  };
  for (const auto& i : intervals) {
    const KXBTimeInterval got = level.interval(i.t);
    EXPECT_EQ(got.start, i.start) << i.t;
    EXPECT_EQ(got.end, i.end) << i.t;
    EXPECT_EQ(got.tag, 0);
  }
}

TEST_F(PerfLevel, ATickIsHandledOnceAndStoresOncePerSlot) {
  Level level(nullptr, 120, 3960, 32);
  // The first multiple of 3960 strictly after kT0. Cleaning is due only once a tick passes it, so
  // the tick exactly on it does not clean and the one 30 s later does.
  const std::time_t firstClean = 3960 * (kT0 / 3960 + 1);
  // The rows share one level and build on each other, so their order matters: each expectation
  // depends on which earlier ticks were accepted, stored or cleaned.
  const struct {
    std::time_t now;
    bool touch, store, clean;
  } ticks[] = {
      {kT0 + 10, true, true, false},    // the first store fires at once
      {kT0 + 10, false, false, false},  // the same time again: nothing
      {kT0 + 5, false, false, false},   // never back in time
      {kT0 + 40, true, false, false},   // same slot: stored already
      {kT0 + 120, true, false, false},  // the next store waits for a tick after the boundary
      {kT0 + 130, true, true, false},
      {firstClean, true, true, false},
      {firstClean + 30, true, false, true},
      {firstClean + 60, true, false, false},
      {firstClean + 3960 + 1, true, true, true},
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.now - kT0);
    const bool touched = level.touchCheck(t.now);
    EXPECT_EQ(touched, t.touch);
    // The store and clean checks take no time of their own; they go by the tick that touchCheck
    // accepted, so a refused tick must not reach them.
    if (!touched) continue;
    EXPECT_EQ(level.storeCheck(), t.store);
    EXPECT_EQ(level.cleanCheck(), t.clean);
  }
  // Expiry is the last accepted tick less the 3960 s kept, here firstClean + 1.
  EXPECT_EQ(level.expire(), firstClean + 3960 + 1 - 3960);
}

TEST_F(PerfLevel, ALevelThatKeepsItsRowsNeverCleansAlsoPast2038) {
  Level level(nullptr, 120, Level::kNeverClean, 32);
  // The times ascend because touchCheck refuses one that is not later than the last. The second is
  // the first value that overflows a signed 32-bit time.
  for (const std::time_t now : {kT0 + 1, std::time_t{2147483647} + 1, std::time_t{4'000'000'000}}) {
    ASSERT_TRUE(level.touchCheck(now));
    EXPECT_FALSE(level.cleanCheck()) << now;
  }
}

TEST_F(PerfLevel, UsagePercentIsCapped) {
  // A limit of zero or less yields 0 instead of a division. Only the top is capped: 12 of 10 gives
  // 100, while -5 of 10 stays -50.
  const struct {
    double a, b, percent;
  } cases[] = {{5, 0, 0}, {5, -1, 0}, {5, 10, 50}, {10, 10, 100}, {12, 10, 100}, {-5, 10, -50}, {0, 10, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(usagePercent(c.a, c.b), c.percent) << c.a << " of " << c.b;
}

TEST_F(PerfLevel, CleanDeletesOnlyTheLevelsRowsNotNewerThanTheTime) {
  KXBTestDatabase database;
  const Level level(nullptr, 120, 3960, 32);
  const Level other(nullptr, 2880, 33 * 2880, 32);
  const Values v = valuesFrom(1);
  putRow(kNode, level.minTimeID(), kT0 - 10, v);      // older: deleted
  putRow(kNode, level.maxTimeID(), kT0, v);           // at the time: deleted
  putRow(kNode, level.minTimeID() + 1, kT0 + 10, v);  // newer: kept
  putRow(kNode, other.minTimeID(), kT0 - 10, v);      // another level: kept
  // A separate instance with the same rate and ring removes the rows: they are found by id range
  // and time, not by the object that wrote them.
  Level(nullptr, 120, 3960, 32).clean(kT0);
  const Rows left = rowsOfLevel(120);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.begin()->first.second, level.minTimeID() + 1);
  EXPECT_EQ(rowsOfLevel(2880).size(), 1u);
}

TEST_F(PerfLevel, CleanAllDeletesEveryRowOfTheLevelWhateverItsTime) {
  KXBTestDatabase database;
  Level level(nullptr, 120, 3960, 32);
  putRow(kNode, level.minTimeID(), kT0, valuesFrom(1));
  putRow(kNode, level.minTimeID() + 1, std::time_t{2147483647} + 86400, valuesFrom(1));  // past 2038
  // The first id of the 2880 level, which lies outside the range being emptied.
  putRow(kNode, (std::int64_t{2880} << 32), kT0, valuesFrom(1));
  level.cleanAll();
  EXPECT_TRUE(rowsOfLevel(120).empty());
  EXPECT_EQ(rowsOfLevel(2880).size(), 1u);
}

TEST_F(PerfLevel, WritingARowAgainUpdatesItAlsoWithIdenticalValues) {
  KXBTestDatabase database;
  // Each call commits its own transaction, so the second and third meet a row that is already
  // stored.
  const auto write = [](double first) {
    KXBRdbmsTran tran;
    HistoricalPerfData row;
    row.guid = guidToRDBMSGuid(kNode);
    row.timeId = std::int64_t{120} << 32;
    row.time = kT0;
    for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) row.value(n) = first + static_cast<double>(n);
    writePerfDataRow(tran, row);
    tran.commit();
  };
  write(1);
  EXPECT_NO_THROW(write(1));  // nothing changes, but the row is matched: no second insert
  write(7);
  const Rows rows = rowsOfLevel(120);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.begin()->second.d, valuesFrom(7));
}

TEST_F(PerfLevel, OnlyTheTwoMinuteLevelCopiesItsValuesIntoTheEnvironmentRow) {
  KXBTestDatabase database;
  addEnvironment(kNode, 1);
  HistoricalPerfData row;
  row.guid = guidToRDBMSGuid(kNode);
  // Every column gets a different value, 100 + n, so a copied number reveals its source column.
  for (std::size_t n = 0; n < HistoricalPerfData::kValues; ++n) row.value(n) = 100 + static_cast<double>(n);
  for (const std::time_t rate : {2880, 20160, 86400}) {
    KXBRdbmsTran tran;
    updateEnvironmentUsage(rate, tran, row);
    tran.commit();
  }
  EXPECT_EQ(usageOf(kNode), (std::array<double, 7>{}));
  {
    KXBRdbmsTran tran;
    updateEnvironmentUsage(120, tran, row);
    HistoricalPerfData stranger = row;  // no Environment row: nothing to update, no error
    stranger.guid = guidToRDBMSGuid(KXBEID{0x77, 2});
    updateEnvironmentUsage(120, tran, stranger);
    tran.commit();
  }
  // Less 100, these are the source columns in usageOf's order: D0, D11, D4, D2, D9, D3 and D10.
  EXPECT_EQ(usageOf(kNode), (std::array<double, 7>{100, 111, 104, 102, 109, 103, 110}));
}

}  // namespace
}  // namespace KXB
