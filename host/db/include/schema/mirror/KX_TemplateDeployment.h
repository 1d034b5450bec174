// KX_TemplateDeployment: a template version installed on a node (table KX_TemplateDeployment).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_TemplateDeployment : public ASRecord {
 public:
  KX_TemplateDeployment() : ASRecord(domain()) {}
  KX_TemplateDeployment(const KX_TemplateDeployment&) = default;
  KX_TemplateDeployment& operator=(const KX_TemplateDeployment&) = default;
  static const ASDomain& domain();

  ASGuid node;  // 0
  ASInt  versionId;  // 1
  ASInt  flag3;  // 2
  ASInt  flag4;  // 3
  ASVStr text5;  // 4
  ASInt  extra;  // 5
};
