// PolicyRule: one rule (name and value) of a policy (table PolicyRule).
// Columns by position (0-based), as the record's domain lists them; see
// schema/policies/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class PolicyRule : public ASRecord {
 public:
  PolicyRule() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASVStr  name;    // 0: rule name
  ASGuid  policy;  // 1: the policy
  ASVStr  value;   // 2: rule value
};
