// IPPoolAllocationHint: where an allocation from a pool may start looking (table IPPoolAllocationHint).
// Columns by position (0-based), as the record's domain lists them; see
// schema/ippools/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class IPPoolAllocationHint : public ASRecord {
 public:
  IPPoolAllocationHint() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  pool;            // 0
  ASInt64 hintLow;         // 1
  ASInt64 hintHigh;        // 2
  ASInt64 configuredHash;  // 3
};
