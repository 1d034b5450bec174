// The rows of the performance history: the capped percentage the collectors store, the
// write of one row, and the copy of the newest 2-minute values into the Environment row.
#pragma once

#include <ctime>
#include <vector>

class HistoricalPerfData;

namespace KXB {

class KXBRdbmsTran;

// a as a percentage of b, capped to 100: 0 when b <= 0 (no limit known), 100 when a >= b.
double usagePercent(double a, double b) noexcept;

// Updates the row with the record's guid and time id; inserts it when none matched.
// Sessions count matched rows, so rewriting identical values still counts as a match and
// never inserts a second row.
void writePerfDataRow(const KXBRdbmsTran& tran, HistoricalPerfData& row);

// The same for many rows, a batch of rows per statement (update or insert in one); rows
// of one guid and time id later in the list win. Throws AException.
void writePerfDataRows(const KXBRdbmsTran& tran, const std::vector<HistoricalPerfData>& rows);

// For the 2-minute level (rate 120) only: sets the seven usage columns of the Environment
// row of the row's guid (D0, D11, D4, D2, D9, D3, D10, in column order) in the caller's
// transaction. An object without an Environment row is not an error. Throws AException.
void updateEnvironmentUsage(std::time_t rate, const KXBRdbmsTran& tran, const HistoricalPerfData& row);
// The same for rows already written (writePerfDataRows), copied from the history in a few
// statements; of two rows of one object the one of the later time wins.
void updateEnvironmentUsages(std::time_t rate, const KXBRdbmsTran& tran, const std::vector<HistoricalPerfData>& rows);

}  // namespace KXB
