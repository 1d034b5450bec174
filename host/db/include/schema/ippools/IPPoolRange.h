// IPPoolRange: one address range of a pool (table IPPoolRange).
// Columns by position (0-based), as the record's domain lists them; see
// schema/ippools/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class IPPoolRange : public ASRecord {
 public:
  IPPoolRange() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  pool;  // 0
  ASInt64 startLow;  // 1
  ASInt64 endLow;  // 2
  ASInt64 netmask;  // 3
  ASInt64 startHigh;  // 4
  ASInt64 endHigh;  // 5
};
