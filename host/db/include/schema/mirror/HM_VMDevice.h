// HM_VMDevice: a device of a virtual machine (its class row is in the class's table) (table HM_VMDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class HM_VMDevice : public ASRecord {
 public:
  HM_VMDevice() : ASRecord(domain()) {}
  HM_VMDevice(const HM_VMDevice&) = default;
  HM_VMDevice& operator=(const HM_VMDevice&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASGuid vm;  // 1
  ASInt  flagB;  // 2
  ASVStr systemName;  // 3
  ASInt  deviceType;  // 4
  ASVStr text;  // 5
  ASInt  flagA;  // 6
  ASInt  flagC;  // 7
  ASVStr location;  // 8
  ASInt  flagD;  // 9
  ASInt  flagE;  // 10
  ASInt  number;  // 11
};
