// HM_VMHardDiskDevice: the row of the device class table HM_VMHardDiskDevice, keyed by the HM_VMDevice id (table HM_VMHardDiskDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMHardDiskDevice : public ASRecord {
 public:
  HM_VMHardDiskDevice() : ASRecord(domain()) {}
  HM_VMHardDiskDevice(const HM_VMHardDiskDevice&) = default;
  HM_VMHardDiskDevice& operator=(const HM_VMHardDiskDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
  ASInt value1;  // 1
  ASInt value2;  // 2
  ASInt value3;  // 3
  ASInt value4;  // 4
  ASInt value5;  // 5
  ASInt value6;  // 6
  ASInt value7;  // 7
  ASInt value8;  // 8
  ASInt value9;  // 9
};
