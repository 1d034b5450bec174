// KX_ApplicationTemplate: an application template and the OS template it sits on (table KX_ApplicationTemplate).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class KX_ApplicationTemplate : public ASRecord {
 public:
  KX_ApplicationTemplate() : ASRecord(domain()) {}
  KX_ApplicationTemplate(const KX_ApplicationTemplate&) = default;
  KX_ApplicationTemplate& operator=(const KX_ApplicationTemplate&) = default;
  static const ASDomain& domain();

  ASInt templateId;  // 0
  ASInt osTemplateId;  // 1
};
