// ObjectsTree: a descendant node with one of its ancestor nodes and their distance
// (table ObjectsTree).
// Columns by position (0-based), as the record's domain lists them; see
// schema/policies/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class ObjectsTree : public ASRecord {
 public:
  ObjectsTree() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASInt64 descendant;  // 0: tree node
  ASInt64 ancestor;    // 1: tree node above it
  ASInt   depth;       // 2: 1 for a direct child
};
