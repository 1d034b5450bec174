// ObjectRight: a right granted to a security id on an object of the tree (table ObjectRight).
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class ObjectRight : public ASRecord {
 public:
  ObjectRight() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASVStr  sid;         // 0: security id in its text form
  ASGuid  object;      // 1: the object
  ASInt   rightId;     // 2: the right's number
};
