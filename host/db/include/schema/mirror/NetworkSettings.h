// NetworkSettings: a name server (kind 0), search domain (1) or WINS server (3) of a sample (table NetworkSettings).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class NetworkSettings : public ASRecord {
 public:
  NetworkSettings() : ASRecord(domain()) {}
  NetworkSettings(const NetworkSettings&) = default;
  NetworkSettings& operator=(const NetworkSettings&) = default;
  static const ASDomain& domain();

  ASGuid  owner;  // 0
  ASInt   kind;  // 1
  ASVStr  value;  // 2
  ASInt64 id;  // 3
};
