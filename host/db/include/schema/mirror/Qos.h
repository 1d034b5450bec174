// Qos: a QoS entry of a sample (table Qos).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class Qos : public ASRecord {
 public:
  Qos() : ASRecord(domain()) {}
  Qos(const Qos&) = default;
  Qos& operator=(const Qos&) = default;
  static const ASDomain& domain();

  ASInt   nameId;  // 0
  ASGuid  owner;  // 1
  ASInt64 value;  // 2
  ASInt64 limitValue;  // 3
};
