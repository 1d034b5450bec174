// CpuArchitecture: a processor-architecture name, lower-case (table CpuArchitecture).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class CpuArchitecture : public ASRecord {
 public:
  CpuArchitecture() : ASRecord(domain()) {}
  CpuArchitecture(const CpuArchitecture&) = default;
  CpuArchitecture& operator=(const CpuArchitecture&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr name;  // 1
};
