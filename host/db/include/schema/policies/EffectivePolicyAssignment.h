// EffectivePolicyAssignment: the stored effective policy of an object and its sync
// counter (table EffectivePolicyAssignment).
// Columns by position (0-based), as the record's domain lists them; see
// schema/policies/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class EffectivePolicyAssignment : public ASRecord {
 public:
  EffectivePolicyAssignment() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;         // 0: effective-policy id, new on every save
  ASGuid  object;     // 1: the object
  ASInt   syncCount;  // 2: -1 synchronised, 0 or more pending
};
