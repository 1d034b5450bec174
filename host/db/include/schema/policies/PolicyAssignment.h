// PolicyAssignment: a policy assigned to an object, with its override flag and place
// (table PolicyAssignment).
// Columns by position (0-based), as the record's domain lists them; see
// schema/policies/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class PolicyAssignment : public ASRecord {
 public:
  PolicyAssignment() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  object;   // 0: the object
  ASGuid  policy;   // 1: the policy
  ASInt   flag;     // 2: override flag
  ASInt   ordinal;  // 3: place in the object's list; NULL for none
  ASInt64 seq;      // 4: write order, generated
};
