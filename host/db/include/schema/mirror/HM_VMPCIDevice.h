// HM_VMPCIDevice: the row of the device class table HM_VMPCIDevice, keyed by the HM_VMDevice id (table HM_VMPCIDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class HM_VMPCIDevice : public ASRecord {
 public:
  HM_VMPCIDevice() : ASRecord(domain()) {}
  HM_VMPCIDevice(const HM_VMPCIDevice&) = default;
  HM_VMPCIDevice& operator=(const HM_VMPCIDevice&) = default;
  static const ASDomain& domain();

  ASInt  device;  // 0
  ASVStr text;  // 1
};
