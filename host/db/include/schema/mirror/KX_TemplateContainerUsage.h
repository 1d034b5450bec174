// KX_TemplateContainerUsage: a template version a container uses (table KX_TemplateContainerUsage).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class KX_TemplateContainerUsage : public ASRecord {
 public:
  KX_TemplateContainerUsage() : ASRecord(domain()) {}
  KX_TemplateContainerUsage(const KX_TemplateContainerUsage&) = default;
  KX_TemplateContainerUsage& operator=(const KX_TemplateContainerUsage&) = default;
  static const ASDomain& domain();

  ASGuid container;  // 0
  ASInt  versionId;  // 1
};
