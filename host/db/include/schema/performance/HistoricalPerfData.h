// HistoricalPerfData: one row of the performance history (table HistoricalPerfData): an
// object (node or environment), a level's slot (timeId: sampling rate << 32 | slot) and
// thirty values. Columns by position (0-based), as the record's domain lists them; the
// values are columns 3 to 32, reachable by number through value(i).
#pragma once

#include <cstddef>

#include "sqbind/ASDouble.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASTime.h"

class HistoricalPerfData : public ASRecord {
 public:
  static constexpr std::size_t kValues = 30;
  static constexpr std::size_t kFirstValue = 3;  // the column of D0

  HistoricalPerfData() : ASRecord(domain()) {}
  HistoricalPerfData(const HistoricalPerfData&) = default;
  HistoricalPerfData& operator=(const HistoricalPerfData&) = default;
  static const ASDomain& domain();

  // Dn, n < kValues.
  ASDouble& value(std::size_t n) { return static_cast<ASDouble&>(Value(kFirstValue + n)); }
  const ASDouble& value(std::size_t n) const { return static_cast<const ASDouble&>(Value(kFirstValue + n)); }

  ASGuid  guid;    // 0: the node or environment
  ASInt64 timeId;  // 1
  ASTime  time;    // 2: the tick that wrote the row
  ASDouble D0;  // 3
  ASDouble D1;  // 4
  ASDouble D2;  // 5
  ASDouble D3;  // 6
  ASDouble D4;  // 7
  ASDouble D5;  // 8
  ASDouble D6;  // 9
  ASDouble D7;  // 10
  ASDouble D8;  // 11
  ASDouble D9;  // 12
  ASDouble D10;  // 13
  ASDouble D11;  // 14
  ASDouble D12;  // 15
  ASDouble D13;  // 16
  ASDouble D14;  // 17
  ASDouble D15;  // 18
  ASDouble D16;  // 19
  ASDouble D17;  // 20
  ASDouble D18;  // 21
  ASDouble D19;  // 22
  ASDouble D20;  // 23
  ASDouble D21;  // 24
  ASDouble D22;  // 25
  ASDouble D23;  // 26
  ASDouble D24;  // 27
  ASDouble D25;  // 28
  ASDouble D26;  // 29
  ASDouble D27;  // 30
  ASDouble D28;  // 31
  ASDouble D29;  // 32
};
