// HM_VMSCSIDevice: the row of the device class table HM_VMSCSIDevice, keyed by the HM_VMDevice id (table HM_VMSCSIDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class HM_VMSCSIDevice : public ASRecord {
 public:
  HM_VMSCSIDevice() : ASRecord(domain()) {}
  HM_VMSCSIDevice(const HM_VMSCSIDevice&) = default;
  HM_VMSCSIDevice& operator=(const HM_VMSCSIDevice&) = default;
  static const ASDomain& domain();

  ASInt device;  // 0
};
