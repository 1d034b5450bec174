// IPAddress: an address configured on a network device (table IPAddress).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class IPAddress : public ASRecord {
 public:
  IPAddress() : ASRecord(domain()) {}
  IPAddress(const IPAddress&) = default;
  IPAddress& operator=(const IPAddress&) = default;
  static const ASDomain& domain();

  ASInt64 low;  // 0
  ASInt64 mask;  // 1
  ASInt   netDevice;  // 2
  ASInt64 high;  // 3
  ASVStr  address;  // 4
  ASInt64 id;  // 5
};
