// The rows of the performance history: the capped percentage the collectors store, the
// write of one row, and the copy of the newest 2-minute values into the Environment row.
#pragma once

#include <ctime>
#include <vector>

#include "schema/performance/HistoricalPerfData.h"

namespace KXB {

class KXBRdbmsTran;

// a as a percentage of b, capped to 100: 0 when b <= 0 (no limit known), 100 when a >= b.
double usagePercent(double a, double b) noexcept;

// Updates the row with the record's guid and time id; inserts it when none matched.
// Sessions count matched rows, so rewriting identical values still counts as a match and
// never inserts a second row.
void writePerfDataRow(const KXBRdbmsTran& tran, HistoricalPerfData& row);

// For the 2-minute level (rate 120) only: sets the seven usage columns of the Environment
// row of the row's guid (D0, D11, D4, D2, D9, D3, D10, in column order) in the caller's
// transaction. An object without an Environment row is not an error. Throws AException.
void updateEnvironmentUsage(std::time_t rate, const KXBRdbmsTran& tran, const HistoricalPerfData& row);

// Writes a run of rows of one level in the caller's transaction, a batch of rows per
// statement (update or insert in one; of two rows of one guid and time id the later in the
// run wins), and for the 2-minute level then copies each row's usage values into its
// Environment row (of two rows of one object the one of the later time wins). The rows
// pass through one buffer of a statement's batch, made once and reused for every batch of
// every run: ten thousand fresh rows of 800 bytes per tick cost more in new pages than
// their statements cost the database. One run at a time; throws AException.
class KXBPerfDataRowWriter {
 public:
  KXBPerfDataRowWriter();
  ~KXBPerfDataRowWriter();

  // Begins a run in tran (which outlives it), forgetting whatever an earlier run left.
  void start(const KXBRdbmsTran& tran, std::time_t rate);
  // The next row to fill; it holds what an earlier row left, so every column is set. Valid
  // until the next add or finish, which may write it.
  HistoricalPerfData& add();
  // Writes the rows still buffered, then copies the usage values.
  void finish();

 private:
  struct Key;
  void writeBuffered();

  const KXBRdbmsTran* tran_ = nullptr;
  std::time_t rate_ = 0;
  std::vector<HistoricalPerfData> buffer_;  // a full batch, made once
  std::size_t buffered_ = 0;
  std::vector<Key> written_;  // of the run, for the usage copy
};

}  // namespace KXB
