// Changes of many addresses of a pool's free ranges at once, and the free ranges of a range
// from its used addresses.
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "FreeRanges.h"
#include "PoolRows.h"
#include "SqlBatch.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASTime.h"

namespace KXB::ippool {

namespace {

constexpr std::uint64_t kHalfSign = std::uint64_t(1) << 63;

// column in [a, b] (unsigned, a <= b) over a signed column, as SQL text with its values.
std::string unsignedBetweenSql(const char* column, std::uint64_t a, std::uint64_t b, BoundValues& values) {
  values.int64(static_cast<long long>(a));
  values.int64(static_cast<long long>(b));
  const std::string c(column);
  // Both on one side of 2^63: one signed interval; else [a, INT64_MAX] and [INT64_MIN, b].
  if ((a < kHalfSign) == (b < kHalfSign)) return "(" + c + " >= ? AND " + c + " <= ?)";
  return "(" + c + " >= ? OR " + c + " <= ?)";
}

// The rows whose (high, low) columns hold an address of r, as inRangeCondition selects them.
std::string inRangeSql(const char* low, const char* high, const range& r, BoundValues& values) {
  const IPv6Format::Numeric s(*r.start), e(*r.end);
  const std::string h(high);
  if (s.high() == e.high()) {
    values.int64(static_cast<long long>(s.high()));
    return "(" + h + " = ? AND " + unsignedBetweenSql(low, s.low(), e.low(), values) + ")";
  }
  values.int64(static_cast<long long>(s.high()));
  std::string sql = "((" + h + " = ? AND " + unsignedBetweenSql(low, s.low(), ~std::uint64_t(0), values) + ")";
  values.int64(static_cast<long long>(e.high()));
  sql += " OR (" + h + " = ? AND " + unsignedBetweenSql(low, 0, e.low(), values) + ")";
  if (e.high() - s.high() >= 2) sql += " OR " + unsignedBetweenSql(high, s.high() + 1, e.high() - 1, values);
  return sql + ")";
}

}  // namespace

void applyFreeChangesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& toFree,
                            const compressed_set& toUse) {
  if (toFree.empty() && toUse.empty()) return;
  KXBIPv6Math lo, hi;
  bool first = true;
  for (const compressed_set* set : {&toFree, &toUse}) {
    if (set->empty()) continue;
    if (first || set->ranges().front().start < lo) lo = set->ranges().front().start;
    if (first || hi < set->ranges().back().end) hi = set->ranges().back().end;
    first = false;
  }
  // The rows that may meet or touch [lo, hi], so that freed addresses join their
  // neighbours in one row: those ending inside it or just below it, and the first ending
  // above it when it starts inside it or just above it.
  const KXBIPv6Math below = lo.number() == 0 ? lo : KXBIPv6Math::fromNumber(lo.number() - 1);
  const unsigned __int128 last = ~static_cast<unsigned __int128>(0);
  const KXBIPv6Math above = hi.number() == last ? hi : KXBIPv6Math::fromNumber(hi.number() + 1);
  const ASGuid id(guidToRDBMSGuid(pool)), belowKey(addressKey(below)), hiKey(addressKey(hi));
  std::vector<range> rows;
  {
    ASGuid start, end;
    ASCursor cursor(*tran, "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? AND endKey >= ? AND endKey <= ?",
                    {&id, &belowKey, &hiKey}, {&start, &end});
    while (cursor.Fetch()) rows.emplace_back(addressFromKey(start.Get()), addressFromKey(end.Get()));
  }
  {
    ASGuid start, end;
    ASCursor cursor(*tran,
                    "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? AND endKey > ? ORDER BY endKey LIMIT 1",
                    {&id, &hiKey}, {&start, &end});
    if (cursor.Fetch() && !(above < addressFromKey(start.Get())))
      rows.emplace_back(addressFromKey(start.Get()), addressFromKey(end.Get()));
  }
  compressed_set next;
  for (const range& r : rows) next.insert(r);
  for (const range& r : toFree.ranges()) next.insert(r);
  for (const range& r : toUse.ranges()) next.erase(r);
  const auto key = [](const range& r) { return std::make_pair(r.start, r.end); };
  std::set<std::pair<KXBIPv6Math, KXBIPv6Math>> before, after;
  for (const range& r : rows) before.insert(key(r));
  for (const range& r : next.ranges()) after.insert(key(r));
  std::vector<range> gone, added;
  for (const range& r : rows)
    if (after.count(key(r)) == 0) gone.push_back(r);
  for (const range& r : next.ranges())
    if (before.count(key(r)) == 0) added.push_back(r);
  // Deleted first: a row that changes its start keeps its key (its end).
  executeBatched(
      tran, "DELETE FROM IPPoolFree WHERE pool = ? AND endKey IN (", "?", ", ", ")", gone.size(),
      [&](BoundValues& v) { v.guid(guidToRDBMSGuid(pool)); },
      [&](std::size_t i, BoundValues& v) { v.guid(addressKey(gone[i].end)); });
  executeBatched(
      tran, "INSERT INTO IPPoolFree (pool, startKey, endKey, startLow, startHigh) VALUES ", "(?, ?, ?, ?, ?)", ", ",
      "", added.size(), [](BoundValues&) {},
      [&](std::size_t i, BoundValues& v) {
        const IPv6Format::Numeric n(*added[i].start);
        v.guid(guidToRDBMSGuid(pool));
        v.guid(addressKey(added[i].start));
        v.guid(addressKey(added[i].end));
        v.int64(static_cast<long long>(n.low()));
        v.int64(static_cast<long long>(n.high()));
      });
}

compressed_set configuredAmong(KXBRdbmsTran& tran, const compressed_set& set) {
  compressed_set configured;
  std::vector<KXBIPv6Math> singles;
  for (const range& r : set.ranges()) {
    if (r.start != r.end) {  // a run: one indexed range read
      BoundValues values;
      const std::string sql = "SELECT low, high FROM IPAddress WHERE " + inRangeSql("low", "high", r, values);
      ASInt64 low, high;
      ASCursor cursor(*tran, sql, values.params(), {&low, &high});
      while (cursor.Fetch())
        if (low.IsNotNull() && high.IsNotNull()) configured.insert(addressFromHalves(low.Get(), high.Get()));
    } else {
      singles.push_back(r.start);
    }
  }
  for (std::size_t first = 0; first < singles.size(); first += kBatchItems) {
    BoundValues values;
    std::string sql = "SELECT low, high FROM IPAddress WHERE ";
    for (std::size_t i = first; i < std::min(singles.size(), first + kBatchItems); ++i) {
      const IPv6Format::Numeric n(*singles[i]);
      sql += i == first ? "(high = ? AND low = ?)" : " OR (high = ? AND low = ?)";
      values.int64(static_cast<long long>(n.high()));
      values.int64(static_cast<long long>(n.low()));
    }
    ASInt64 low, high;
    ASCursor cursor(*tran, sql, values.params(), {&low, &high});
    while (cursor.Fetch()) configured.insert(addressFromHalves(low.Get(), high.Get()));
  }
  return configured;
}

namespace {

constexpr long long kPageRows = 250000;

// Reads the rows of `table` whose (high, low) columns hold an address of r, a page of
// kPageRows at a time in the order of the index on (high, low): each page is a statement of
// its own, so that none waits long for its answer however full r is. `more` names extra
// columns read after the two halves; row(values) takes each row.
template <class Row>
void readPages(KXBRdbmsTran& tran, const char* table, const char* low, const char* high, const range& r,
               const std::string& more, const std::function<void(BoundValues&)>& bindMore,
               std::vector<ASValue*> targets, Row row) {
  ASInt64 lowValue, highValue;
  targets.insert(targets.begin(), {&lowValue, &highValue});
  std::optional<std::pair<long long, long long>> last;  // (high, low) of the last row read
  for (long long rows = kPageRows; rows == kPageRows;) {
    BoundValues values;
    bindMore(values);
    std::string sql = std::string("SELECT ") + low + ", " + high + more + " FROM " + table + " WHERE " +
                      inRangeSql(low, high, r, values);
    if (last) {
      sql += std::string(" AND (") + high + " > ? OR (" + high + " = ? AND " + low + " > ?))";
      values.int64(last->first);
      values.int64(last->first);
      values.int64(last->second);
    }
    sql += std::string(" ORDER BY ") + high + ", " + low + " LIMIT " + std::to_string(kPageRows);
    ASCursor cursor(*tran, sql, values.params(), targets);
    for (rows = 0; cursor.Fetch(); ++rows) {
      last = std::make_pair(highValue.Get(), lowValue.Get());
      row(addressFromHalves(lowValue.Get(), highValue.Get()));
    }
  }
}

}  // namespace

compressed_set takeOverRangeLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const range& r) {
  // The used addresses of r, leased or configured, read through their indexes (a range of
  // 16 million leases is read in seconds; sorting them on the server took minutes). Leases
  // of r that name another pool stay as they are: the pool learns when the first of them
  // ends, and takes them over then (claimForeignLeasesLocked).
  compressed_set used;
  std::optional<std::time_t> foreignEnd;
  ASInt foreign;
  ASTime end;
  readPages(
      tran, "IPPoolTempLease", "ipLow", "ipHigh", r, ", NOT (pool <=> ?), endDate",
      [&](BoundValues& v) { v.guid(guidToRDBMSGuid(pool)); }, {&foreign, &end}, [&](const KXBIPv6Math& a) {
        used.insert(a);
        if (foreign.Get() != 0 && (!foreignEnd || end.Get() < *foreignEnd)) foreignEnd = end.Get();
      });
  readPages(
      tran, "IPAddress", "low", "high", r, "", [](BoundValues&) {}, {}, [&](const KXBIPv6Math& a) { used.insert(a); });
  if (foreignEnd) {
    const ASGuid id(guidToRDBMSGuid(pool));
    const ASTime earliest(*foreignEnd);
    tran->Execute("UPDATE IPPool SET foreignLeaseEnd = LEAST(COALESCE(foreignLeaseEnd, ?), ?) WHERE id = ?",
                  {earliest, earliest, id});
  }
  compressed_set free;
  free.insert(r);
  for (const range& u : used.ranges()) free.erase(u);
  return free;
}

void claimForeignLeasesLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& ranges) {
  for (const range& r : ranges.ranges()) {
    BoundValues values;
    values.guid(guidToRDBMSGuid(pool));
    const std::string condition = inRangeSql("ipLow", "ipHigh", r, values);
    values.guid(guidToRDBMSGuid(pool));
    tran->Execute("UPDATE IPPoolTempLease SET pool = ? WHERE " + condition + " AND NOT (pool <=> ?)", values.params());
  }
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute("UPDATE IPPool SET foreignLeaseEnd = NULL WHERE id = ?", {id});
}

}  // namespace KXB::ippool
