// HM_VMOpticalDiskDevice: the row of the device class table HM_VMOpticalDiskDevice, keyed by the HM_VMDevice id (table HM_VMOpticalDiskDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMOpticalDiskDevice : public ASRecord {
 public:
  HM_VMOpticalDiskDevice() : ASRecord(domain()) {}
  HM_VMOpticalDiskDevice(const HM_VMOpticalDiskDevice&) = default;
  HM_VMOpticalDiskDevice& operator=(const HM_VMOpticalDiskDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
  ASInt value1;  // 1
  ASInt value2;  // 2
  ASInt value3;  // 3
};
