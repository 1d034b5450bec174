// KX_Container: the settings row of a container or container sample (table KX_Container).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_Container : public ASRecord {
 public:
  KX_Container() : ASRecord(domain()) {}
  KX_Container(const KX_Container&) = default;
  KX_Container& operator=(const KX_Container&) = default;
  static const ASDomain& domain();

  ASGuid id;  // 0
  ASInt  offlineManagement;  // 1
  ASInt  onBoot;  // 2
  ASVStr originSample;  // 3
  ASVStr veRoot;  // 4
  ASVStr vePrivate;  // 5
  ASInt  veid;  // 6
  ASInt  allowReboot;  // 7
  ASVStr slmMode;  // 8
  ASVStr netfilterMode;  // 9
  ASInt  osTemplateVersionId;  // 10
};
