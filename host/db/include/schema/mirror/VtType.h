// VtType: a virtualisation type name (the environment class's type name) (table VtType).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class VtType : public ASRecord {
 public:
  VtType() : ASRecord(domain()) {}
  VtType(const VtType&) = default;
  VtType& operator=(const VtType&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr name;  // 1
};
