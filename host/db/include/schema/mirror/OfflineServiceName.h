// OfflineServiceName: an offline service's name (table OfflineServiceName).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class OfflineServiceName : public ASRecord {
 public:
  OfflineServiceName() : ASRecord(domain()) {}
  OfflineServiceName(const OfflineServiceName&) = default;
  OfflineServiceName& operator=(const OfflineServiceName&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr name;  // 1
};
