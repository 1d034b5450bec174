// KX_ContainerFeature: a feature (kind 37) or device node (kind 38) of a container (table KX_ContainerFeature).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class KX_ContainerFeature : public ASRecord {
 public:
  KX_ContainerFeature() : ASRecord(domain()) {}
  KX_ContainerFeature(const KX_ContainerFeature&) = default;
  KX_ContainerFeature& operator=(const KX_ContainerFeature&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASGuid container;  // 1
  ASInt  kind;  // 2
  ASVStr name;  // 3
  ASVStr value;  // 4
};
