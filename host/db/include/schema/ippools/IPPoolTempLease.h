// IPPoolTempLease: a temporary lease of one address (table IPPoolTempLease).
// Columns by position (0-based), as the record's domain lists them; see
// schema/ippools/ for their meaning.
#pragma once

#include "sqbind/ASInt64.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class IPPoolTempLease : public ASRecord {
 public:
  IPPoolTempLease() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASInt64 ipLow;  // 0
  ASTime  endDate;  // 1
  ASInt64 ipHigh;  // 2
  ASVStr  ip;  // 3
};
