// KX_TemplateTechnology: a technology an OS template supports (table KX_TemplateTechnology).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_TemplateTechnology : public ASRecord {
 public:
  KX_TemplateTechnology() : ASRecord(domain()) {}
  KX_TemplateTechnology(const KX_TemplateTechnology&) = default;
  KX_TemplateTechnology& operator=(const KX_TemplateTechnology&) = default;
  static const ASDomain& domain();

  ASInt  templateId;  // 0
  ASVStr name;  // 1
};
