// ObjectsTreeLink: a node of the logical objects tree and the object it stands for
// (table ObjectsTreeLink).
// Columns by position (0-based), as the record's domain lists them; see
// schema/policies/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class ObjectsTreeLink : public ASRecord {
 public:
  ObjectsTreeLink() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASInt64 node;    // 0: tree node
  ASGuid  object;  // 1: the object
};
