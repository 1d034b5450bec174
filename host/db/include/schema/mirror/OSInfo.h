// OSInfo: an OS description (the four optional texts of KXBOS) (table OSInfo).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class OSInfo : public ASRecord {
 public:
  OSInfo() : ASRecord(domain()) {}
  OSInfo(const OSInfo&) = default;
  OSInfo& operator=(const OSInfo&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr platform;  // 1
  ASVStr name;  // 2
  ASVStr third;  // 3
  ASVStr fourth;  // 4
};
