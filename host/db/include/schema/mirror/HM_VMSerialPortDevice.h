// HM_VMSerialPortDevice: the row of the device class table HM_VMSerialPortDevice, keyed by the HM_VMDevice id (table HM_VMSerialPortDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMSerialPortDevice : public ASRecord {
 public:
  HM_VMSerialPortDevice() : ASRecord(domain()) {}
  HM_VMSerialPortDevice(const HM_VMSerialPortDevice&) = default;
  HM_VMSerialPortDevice& operator=(const HM_VMSerialPortDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
  ASInt value1;  // 1
};
