// KX_NetDevice: the container-only settings of a network interface (table KX_NetDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_NetDevice : public ASRecord {
 public:
  KX_NetDevice() : ASRecord(domain()) {}
  KX_NetDevice(const KX_NetDevice&) = default;
  KX_NetDevice& operator=(const KX_NetDevice&) = default;
  static const ASDomain& domain();

  ASInt  netDevice;  // 0
  ASVStr text1;  // 1
  ASInt  flag;  // 2
};
