#include "FreeRanges.h"

#include <string>

#include "PoolRows.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"

namespace KXB::ippool {

namespace {

std::optional<FreeRow> fetchRow(KXBRdbmsTran& tran, const char* sql, std::vector<const ASValue*> params) {
  ASGuid start, end;
  ASCursor cursor(*tran, sql, std::move(params), {&start, &end});
  if (!cursor.Fetch()) return std::nullopt;
  return FreeRow{addressFromKey(start.Get()), addressFromKey(end.Get())};
}

void insertRow(KXBRdbmsTran& tran, const ASGuid& pool, const KXBIPv6Math& start, const KXBIPv6Math& end) {
  const ASGuid startKey(addressKey(start)), endKey(addressKey(end));
  ASInt64 low, high;
  ipToNumericPair(*start, low, high);
  tran->Execute("INSERT INTO IPPoolFree (pool, startKey, endKey, startLow, startHigh) VALUES (?, ?, ?, ?, ?)",
                {pool, startKey, endKey, low, high});
}

void deleteRow(KXBRdbmsTran& tran, const ASGuid& pool, const KXBIPv6Math& start) {
  const ASGuid startKey(addressKey(start));
  tran->Execute("DELETE FROM IPPoolFree WHERE pool = ? AND startKey = ?", {pool, startKey});
}

void moveStart(KXBRdbmsTran& tran, const ASGuid& pool, const KXBIPv6Math& from, const KXBIPv6Math& to) {
  const ASGuid fromKey(addressKey(from)), toKey(addressKey(to));
  ASInt64 low, high;
  ipToNumericPair(*to, low, high);
  tran->Execute("UPDATE IPPoolFree SET startKey = ?, startLow = ?, startHigh = ? WHERE pool = ? AND startKey = ?",
                {toKey, low, high, pool, fromKey});
}

void moveEnd(KXBRdbmsTran& tran, const ASGuid& pool, const KXBIPv6Math& start, const KXBIPv6Math& to) {
  const ASGuid startKey(addressKey(start)), endKey(addressKey(to));
  tran->Execute("UPDATE IPPoolFree SET endKey = ? WHERE pool = ? AND startKey = ?", {endKey, pool, startKey});
}

KXBIPv6Math next(KXBIPv6Math a) { return ++a; }
KXBIPv6Math previous(KXBIPv6Math a) {
  a--;
  return a;
}

}  // namespace

std::optional<FreeRow> lowestFreeRowLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  return fetchRow(tran, "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? ORDER BY startKey LIMIT 1", {&id});
}

std::optional<FreeRow> freeRowAtOrBelowLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  const ASGuid id(guidToRDBMSGuid(pool)), key(addressKey(a));
  return fetchRow(tran,
                  "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? AND startKey <= ? "
                  "ORDER BY startKey DESC LIMIT 1",
                  {&id, &key});
}

void shrinkFreeRowLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const FreeRow& row, unsigned __int128 taken) {
  if (taken == 0) return;
  const ASGuid id(guidToRDBMSGuid(pool));
  // row.end - row.start + 1 may be 2^128 for a pool of every address: compare below it.
  if (taken - 1 >= row.end - row.start) return deleteRow(tran, id, row.start);
  moveStart(tran, id, row.start, KXBIPv6Math::fromNumber(row.start.number() + taken));
}

void markUsedLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  const std::optional<FreeRow> row = freeRowAtOrBelowLocked(tran, pool, a);
  if (!row || row->end < a) return;
  const ASGuid id(guidToRDBMSGuid(pool));
  if (row->start == a) return shrinkFreeRowLocked(tran, pool, *row, 1);
  moveEnd(tran, id, row->start, previous(a));
  if (a < row->end) insertRow(tran, id, next(a), row->end);
}

void markFreeLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  const std::optional<FreeRow> below = freeRowAtOrBelowLocked(tran, pool, a);
  if (below && a <= below->end) return;
  const ASGuid id(guidToRDBMSGuid(pool));
  std::optional<FreeRow> above;
  if (next(a) != KXBIPv6Math()) {  // the last address has nothing above it
    const ASGuid key(addressKey(next(a)));
    above = fetchRow(tran, "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? AND startKey = ?", {&id, &key});
  }
  const bool joinsBelow = below && next(below->end) == a;
  if (joinsBelow && above) {
    deleteRow(tran, id, above->start);
    moveEnd(tran, id, below->start, above->end);
  } else if (joinsBelow) {
    moveEnd(tran, id, below->start, a);
  } else if (above) {
    moveStart(tran, id, above->start, a);
  } else {
    insertRow(tran, id, a, a);
  }
}

void replaceFreeRowsLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const compressed_set& free) {
  const ASGuid id(guidToRDBMSGuid(pool));
  tran->Execute("DELETE FROM IPPoolFree WHERE pool = ?", {id});
  for (const range& r : free.ranges()) insertRow(tran, id, r.start, r.end);
}

}  // namespace KXB::ippool
