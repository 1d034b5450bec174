#include "KXBPerfDataRow.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "Mirror/KXBUpdateOrInsert.h"
#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/Environment.h"
#include "sqbind/ASExecuteList.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASUpdater.h"

namespace KXB {

namespace {

constexpr std::time_t kUsageRate = 120;
constexpr std::size_t kFirstUsageColumn = 20;  // Environment's 21st column
constexpr std::size_t kUsageValues[] = {0, 11, 4, 2, 9, 3, 10};

// Rows per statement: a power of two, at most kMaxBatch: a run of rows is cut into the
// largest such batches (101 rows: 64, 32, 4 and 1), so that a session prepares a handful
// of statement texts, not one per row count, and no row is written twice. 1024 rows of 33
// values stay below the server's 65,535 bound values per statement.
constexpr std::size_t kMaxBatch = 1024;

std::size_t batchSize(std::size_t rows) {
  std::size_t size = kMaxBatch;
  while (size > rows) size >>= 1;
  return size;
}

// "(?, ?, ?), (?, ?, ?)": rows groups of columns placeholders.
std::string placeholders(std::size_t rows, std::size_t columns) {
  std::string group = "(?";
  for (std::size_t c = 1; c < columns; ++c) group += ", ?";
  group += ")";
  std::string text = group;
  for (std::size_t r = 1; r < rows; ++r) text += ", " + group;
  return text;
}

const std::string& upsertStatement(std::size_t rows) {
  static const std::map<std::size_t, std::string> texts = [] {
    std::map<std::size_t, std::string> all;
    const ASDomain& d = HistoricalPerfData::domain();
    std::string columns = d.QuotedColumn(0);
    std::string updates;
    for (std::size_t c = 1; c < d.Size(); ++c) {
      columns += ", " + d.QuotedColumn(c);
      if (c == 1) continue;  // the object (column 0) and the time id identify the row
      if (!updates.empty()) updates += ", ";
      updates += d.QuotedColumn(c) + " = VALUES(" + d.QuotedColumn(c) + ")";
    }
    for (std::size_t n = 1; n <= kMaxBatch; n <<= 1)
      all[n] = "INSERT INTO " + d.QuotedTable() + " (" + columns + ") VALUES " + placeholders(n, d.Size()) +
               " ON DUPLICATE KEY UPDATE " + updates;
    return all;
  }();
  return texts.at(rows);
}

// Copies the usage values of the history rows of one time id and time, of the objects
// listed, into their Environment rows.
const std::string& usageStatement(std::size_t objects) {
  static const std::map<std::size_t, std::string> texts = [] {
    std::map<std::size_t, std::string> all;
    const ASDomain& env = Environment::domain();
    const ASDomain& h = HistoricalPerfData::domain();
    std::string sets;
    std::size_t column = kFirstUsageColumn;
    for (const std::size_t value : kUsageValues) {
      if (!sets.empty()) sets += ", ";
      sets += "e." + env.QuotedColumn(column++) + " = h." + h.QuotedColumn(HistoricalPerfData::kFirstValue + value);
    }
    for (std::size_t n = 1; n <= kMaxBatch; n <<= 1) {
      std::string list = "?";
      for (std::size_t i = 1; i < n; ++i) list += ", ?";
      all[n] = "UPDATE " + env.QuotedTable() + " e JOIN " + h.QuotedTable() + " h ON h." + h.QuotedColumn(0) +
               " = e." + env.QuotedColumn(0) + " SET " + sets + " WHERE h." + h.QuotedColumn(1) + " = ? AND h." +
               h.QuotedColumn(2) + " = ? AND h." + h.QuotedColumn(0) + " IN (" + list + ")";
    }
    return all;
  }();
  return texts.at(objects);
}

}  // namespace

double usagePercent(double a, double b) noexcept {
  if (b <= 0) return 0;
  return a < b ? a / b * 100 : 100;
}

void writePerfDataRow(const KXBRdbmsTran& tran, HistoricalPerfData& row) { updateOrInsert(tran, row); }

struct KXBPerfDataRowWriter::Key {
  ASGuid guid;
  ASInt64 timeId;
  ASTime time;
};

KXBPerfDataRowWriter::KXBPerfDataRowWriter() : buffer_(kMaxBatch) {}

KXBPerfDataRowWriter::~KXBPerfDataRowWriter() = default;

void KXBPerfDataRowWriter::start(const KXBRdbmsTran& tran, std::time_t rate) {
  tran_ = &tran;
  rate_ = rate;
  buffered_ = 0;
  written_.clear();
}

HistoricalPerfData& KXBPerfDataRowWriter::add() {
  if (buffered_ == buffer_.size()) writeBuffered();
  return buffer_[buffered_++];
}

void KXBPerfDataRowWriter::writeBuffered() {
  std::vector<const ASValue*> params;
  for (std::size_t first = 0, size = 0; first < buffered_; first += size) {
    size = batchSize(buffered_ - first);
    params.clear();
    for (std::size_t i = first; i < first + size; ++i)
      for (std::size_t c = 0; c < buffer_[i].Domain().Size(); ++c) params.push_back(&buffer_[i].Value(c));
    ASExecuteList(**tran_, upsertStatement(size), params);
  }
  if (rate_ == kUsageRate)
    for (std::size_t i = 0; i < buffered_; ++i) written_.push_back({buffer_[i].guid, buffer_[i].timeId, buffer_[i].time});
  buffered_ = 0;
}

void KXBPerfDataRowWriter::finish() {
  writeBuffered();
  if (written_.empty()) return;
  // By time, then time id: the later rows of an object are copied last.
  std::map<std::pair<std::time_t, long long>, std::vector<const Key*>> slots;
  for (const Key& key : written_) slots[{key.time.Get(), key.timeId.Get()}].push_back(&key);
  std::vector<const ASValue*> params;
  for (const auto& [slot, keys] : slots) {
    for (std::size_t first = 0, size = 0; first < keys.size(); first += size) {
      size = batchSize(keys.size() - first);
      params = {&keys[first]->timeId, &keys[first]->time};
      for (std::size_t i = first; i < first + size; ++i) params.push_back(&keys[i]->guid);
      ASExecuteList(**tran_, usageStatement(size), params);
    }
  }
  written_.clear();
}

void updateEnvironmentUsage(std::time_t rate, const KXBRdbmsTran& tran, const HistoricalPerfData& row) {
  if (rate != kUsageRate) return;
  Environment env;
  ASUpdater updater(*tran, env);
  std::size_t column = kFirstUsageColumn;
  for (const std::size_t value : kUsageValues) updater.Set(env.Attr(column++), ASOperand(row.value(value)));
  updater.Where(env.Attr(env.id) == ASOperand(row.guid)).Execute();
}

}  // namespace KXB
