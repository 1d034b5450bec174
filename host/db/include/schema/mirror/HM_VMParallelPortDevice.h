// HM_VMParallelPortDevice: the row of the device class table HM_VMParallelPortDevice, keyed by the HM_VMDevice id (table HM_VMParallelPortDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMParallelPortDevice : public ASRecord {
 public:
  HM_VMParallelPortDevice() : ASRecord(domain()) {}
  HM_VMParallelPortDevice(const HM_VMParallelPortDevice&) = default;
  HM_VMParallelPortDevice& operator=(const HM_VMParallelPortDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
};
