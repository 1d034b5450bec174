// OfflineService: an offline service of a sample (table OfflineService).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASRecord.h"

class OfflineService : public ASRecord {
 public:
  OfflineService() : ASRecord(domain()) {}
  OfflineService(const OfflineService&) = default;
  OfflineService& operator=(const OfflineService&) = default;
  static const ASDomain& domain();

  ASInt  nameId;  // 0
  ASGuid owner;  // 1
};
