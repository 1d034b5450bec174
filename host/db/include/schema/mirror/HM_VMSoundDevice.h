// HM_VMSoundDevice: the row of the device class table HM_VMSoundDevice, keyed by the HM_VMDevice id (table HM_VMSoundDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class HM_VMSoundDevice : public ASRecord {
 public:
  HM_VMSoundDevice() : ASRecord(domain()) {}
  HM_VMSoundDevice(const HM_VMSoundDevice&) = default;
  HM_VMSoundDevice& operator=(const HM_VMSoundDevice&) = default;
  static const ASDomain& domain();

  ASInt  device;  // 0
  ASVStr value1;  // 1
  ASVStr value2;  // 2
};
