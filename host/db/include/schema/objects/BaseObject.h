// BaseObject: one row per managed object of the objects tree (table BaseObject).
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class BaseObject : public ASRecord {
 public:
  BaseObject() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;          // 0: the object's id
  ASInt   type;        // 1: object type (1 node, 2 container, 3 VM, 7 pool, 9 policy, 10 sample, ...)
  ASVStr  name;        // 2: display name
  ASVStr  description; // 3: description
  ASGuid  parent;      // 4: the object one level up; NULL at the root
};
