// IPPoolBinding: a pool bound to a managed object (table IPPoolBinding).
// Columns by position (0-based), as the record's domain lists them; see
// schema/ippools/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASRecord.h"

class IPPoolBinding : public ASRecord {
 public:
  IPPoolBinding() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  pool;  // 0
  ASGuid  object;  // 1
};
