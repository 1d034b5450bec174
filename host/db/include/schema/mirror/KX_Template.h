// KX_Template: a container template of the catalogue, by name (table KX_Template).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_Template : public ASRecord {
 public:
  KX_Template() : ASRecord(domain()) {}
  KX_Template(const KX_Template&) = default;
  KX_Template& operator=(const KX_Template&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr name;  // 1
  ASInt  flags;  // 2
};
