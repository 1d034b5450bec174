#include "KXBPerfDataRow.h"

#include <cstddef>

#include "Mirror/KXBUpdateOrInsert.h"
#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/Environment.h"
#include "schema/performance/HistoricalPerfData.h"
#include "sqbind/ASUpdater.h"

namespace KXB {

namespace {

constexpr std::time_t kUsageRate = 120;
constexpr std::size_t kFirstUsageColumn = 20;  // Environment's 21st column
constexpr std::size_t kUsageValues[] = {0, 11, 4, 2, 9, 3, 10};

}  // namespace

double usagePercent(double a, double b) noexcept {
  if (b <= 0) return 0;
  return a < b ? a / b * 100 : 100;
}

void writePerfDataRow(const KXBRdbmsTran& tran, HistoricalPerfData& row) { updateOrInsert(tran, row); }

void updateEnvironmentUsage(std::time_t rate, const KXBRdbmsTran& tran, const HistoricalPerfData& row) {
  if (rate != kUsageRate) return;
  Environment env;
  ASUpdater updater(*tran, env);
  std::size_t column = kFirstUsageColumn;
  for (const std::size_t value : kUsageValues) updater.Set(env.Attr(column++), ASOperand(row.value(value)));
  updater.Where(env.Attr(env.id) == ASOperand(row.guid)).Execute();
}

}  // namespace KXB
