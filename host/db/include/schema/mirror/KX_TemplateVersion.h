// KX_TemplateVersion: a version of a catalogue template (table KX_TemplateVersion).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_TemplateVersion : public ASRecord {
 public:
  KX_TemplateVersion() : ASRecord(domain()) {}
  KX_TemplateVersion(const KX_TemplateVersion&) = default;
  KX_TemplateVersion& operator=(const KX_TemplateVersion&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASInt  templateId;  // 1
  ASVStr version;  // 2
  ASVStr text4;  // 3
  ASVStr text5;  // 4
  ASInt  standard;  // 5
};
