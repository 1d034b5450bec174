// IPPool: one row per address pool, keyed by its BaseObject id (table IPPool).
// Columns by position (0-based), as the record's domain lists them; see
// schema/ippools/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class IPPool : public ASRecord {
 public:
  IPPool() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;  // 0
  ASInt64 netmask;  // 1
  ASInt64 gatewayLow;  // 2
  ASInt64 dns1Low;  // 3
  ASInt64 dns2Low;  // 4
  ASInt   disabled;  // 5
  ASInt64 gatewayHigh;  // 6
  ASInt64 dns1High;  // 7
  ASInt64 dns2High;  // 8
};
