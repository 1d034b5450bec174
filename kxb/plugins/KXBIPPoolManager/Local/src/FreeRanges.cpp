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

// Rows are keyed by their end, so that taking addresses from a row's start, what nearly
// every allocation does, changes the row in place.
void deleteRow(KXBRdbmsTran& tran, const ASGuid& pool, const FreeRow& row) {
  const ASGuid endKey(addressKey(row.end));
  tran->Execute("DELETE FROM IPPoolFree WHERE pool = ? AND endKey = ?", {pool, endKey});
}

void moveStart(KXBRdbmsTran& tran, const ASGuid& pool, const FreeRow& row, const KXBIPv6Math& to) {
  const ASGuid startKey(addressKey(to)), endKey(addressKey(row.end));
  ASInt64 low, high;
  ipToNumericPair(*to, low, high);
  tran->Execute("UPDATE IPPoolFree SET startKey = ?, startLow = ?, startHigh = ? WHERE pool = ? AND endKey = ?",
                {startKey, low, high, pool, endKey});
}

void moveEnd(KXBRdbmsTran& tran, const ASGuid& pool, const FreeRow& row, const KXBIPv6Math& to) {
  const ASGuid endKey(addressKey(row.end)), newEndKey(addressKey(to));
  tran->Execute("UPDATE IPPoolFree SET endKey = ? WHERE pool = ? AND endKey = ?", {newEndKey, pool, endKey});
}

KXBIPv6Math next(KXBIPv6Math a) { return ++a; }
KXBIPv6Math previous(KXBIPv6Math a) {
  a--;
  return a;
}

// The row that ends at or above a (the one holding a when any does).
std::optional<FreeRow> rowEndingAtOrAbove(KXBRdbmsTran& tran, const ASGuid& pool, const KXBIPv6Math& a) {
  const ASGuid key(addressKey(a));
  return fetchRow(tran,
                  "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? AND endKey >= ? ORDER BY endKey LIMIT 1",
                  {&pool, &key});
}

}  // namespace

std::optional<FreeRow> lowestFreeRowLocked(KXBRdbmsTran& tran, const KXBGUID& pool) {
  const ASGuid id(guidToRDBMSGuid(pool));
  return fetchRow(tran, "SELECT startKey, endKey FROM IPPoolFree WHERE pool = ? ORDER BY endKey LIMIT 1", {&id});
}

std::optional<FreeRow> freeRowHoldingLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  const ASGuid id(guidToRDBMSGuid(pool));
  std::optional<FreeRow> row = rowEndingAtOrAbove(tran, id, a);
  if (row && a < row->start) row.reset();
  return row;
}

void shrinkFreeRowLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const FreeRow& row, unsigned __int128 taken) {
  if (taken == 0) return;
  const ASGuid id(guidToRDBMSGuid(pool));
  // row.end - row.start + 1 may be 2^128 for a pool of every address: compare below it.
  if (taken - 1 >= row.end - row.start) return deleteRow(tran, id, row);
  moveStart(tran, id, row, KXBIPv6Math::fromNumber(row.start.number() + taken));
}

void markUsedLocked(KXBRdbmsTran& tran, const KXBGUID& pool, const KXBIPv6Math& a) {
  const std::optional<FreeRow> row = freeRowHoldingLocked(tran, pool, a);
  if (!row) return;
  const ASGuid id(guidToRDBMSGuid(pool));
  if (row->start == a) return shrinkFreeRowLocked(tran, pool, *row, 1);
  if (a == row->end) return moveEnd(tran, id, *row, previous(a));
  // Split: the row keeps its end, the part below a becomes a row of its own.
  moveStart(tran, id, *row, next(a));
  insertRow(tran, id, row->start, previous(a));
}

}  // namespace KXB::ippool
