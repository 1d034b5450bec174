// vSecurity: view of the rights: a right granted on an object holds for the object and everything below it. Read-only.
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class vSecurity : public ASRecord {
 public:
  vSecurity() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASVStr  sid;         // 0: security id in its text form
  ASGuid  object;      // 1: the object
  ASInt   rightId;     // 2: the right's number
};
