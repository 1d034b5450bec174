// HM_VMNetDevice: the row of the device class table HM_VMNetDevice, keyed by the HM_VMDevice id (table HM_VMNetDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class HM_VMNetDevice : public ASRecord {
 public:
  HM_VMNetDevice() : ASRecord(domain()) {}
  HM_VMNetDevice(const HM_VMNetDevice&) = default;
  HM_VMNetDevice& operator=(const HM_VMNetDevice&) = default;
  static const ASDomain& domain();

  ASInt  device;  // 0
  ASVStr name;  // 1
  ASVStr text4;  // 2
  ASInt  number;  // 3
  ASVStr text2;  // 4
};
