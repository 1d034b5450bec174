// HM_VMFloppyDiskDevice: the row of the device class table HM_VMFloppyDiskDevice, keyed by the HM_VMDevice id (table HM_VMFloppyDiskDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMFloppyDiskDevice : public ASRecord {
 public:
  HM_VMFloppyDiskDevice() : ASRecord(domain()) {}
  HM_VMFloppyDiskDevice(const HM_VMFloppyDiskDevice&) = default;
  HM_VMFloppyDiskDevice& operator=(const HM_VMFloppyDiskDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
  ASInt value1;  // 1
};
