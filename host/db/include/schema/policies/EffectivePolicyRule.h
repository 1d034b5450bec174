// EffectivePolicyRule: one rule of a stored effective policy (table EffectivePolicyRule).
// Columns by position (0-based), as the record's domain lists them; see
// schema/policies/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class EffectivePolicyRule : public ASRecord {
 public:
  EffectivePolicyRule() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASVStr  name;             // 0: rule name
  ASGuid  effectivePolicy;  // 1: the effective policy
  ASVStr  value;            // 2: rule value
  ASInt   flag;             // 3: override flag
};
