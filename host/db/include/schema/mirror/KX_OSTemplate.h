// KX_OSTemplate: an OS template (platform, architecture, complete or placeholder) (table KX_OSTemplate).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class KX_OSTemplate : public ASRecord {
 public:
  KX_OSTemplate() : ASRecord(domain()) {}
  KX_OSTemplate(const KX_OSTemplate&) = default;
  KX_OSTemplate& operator=(const KX_OSTemplate&) = default;
  static const ASDomain& domain();

  ASInt templateId;  // 0
  ASInt platformId;  // 1
  ASInt cpuArchitectureId;  // 2
  ASInt complete;  // 3
};
