// ObjectAncestor: table of the objects tree's ancestors: one row per object and each object above it, kept by triggers on BaseObject (vParents reads it). Read it; never write it.
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASRecord.h"

class ObjectAncestor : public ASRecord {
 public:
  ObjectAncestor() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  object;      // 0: an object
  ASGuid  ancestor;    // 1: an object above it (key with object: ancestor, object)
};
