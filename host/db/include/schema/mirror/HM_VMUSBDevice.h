// HM_VMUSBDevice: the row of the device class table HM_VMUSBDevice, keyed by the HM_VMDevice id (table HM_VMUSBDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMUSBDevice : public ASRecord {
 public:
  HM_VMUSBDevice() : ASRecord(domain()) {}
  HM_VMUSBDevice(const HM_VMUSBDevice&) = default;
  HM_VMUSBDevice& operator=(const HM_VMUSBDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
  ASInt value1;  // 1
};
