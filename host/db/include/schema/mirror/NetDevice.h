// NetDevice: a network interface of a container or network adapter of a virtual machine (table NetDevice).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class NetDevice : public ASRecord {
 public:
  NetDevice() : ASRecord(domain()) {}
  NetDevice(const NetDevice&) = default;
  NetDevice& operator=(const NetDevice&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASGuid owner;  // 1
  ASVStr name;  // 2
  ASInt  flag1;  // 3
  ASInt  flag2;  // 4
  ASInt  number;  // 5
  ASVStr text2;  // 6
};
