// vParents: view of the objects tree: one row per object and each object above it (an object is not its own ancestor). Read-only.
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASRecord.h"

class vParents : public ASRecord {
 public:
  vParents() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  object;      // 0: an object
  ASGuid  ancestor;    // 1: an object above it
};
