// QosName: a QoS entry's name (table QosName).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class QosName : public ASRecord {
 public:
  QosName() : ASRecord(domain()) {}
  QosName(const QosName&) = default;
  QosName& operator=(const QosName&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr name;  // 1
};
