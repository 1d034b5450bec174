// ServerIPAddress: a server address of a container interface (kind 1 IPv4, 0 IPv6) (table ServerIPAddress).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class ServerIPAddress : public ASRecord {
 public:
  ServerIPAddress() : ASRecord(domain()) {}
  ServerIPAddress(const ServerIPAddress&) = default;
  ServerIPAddress& operator=(const ServerIPAddress&) = default;
  static const ASDomain& domain();

  ASInt64 low;  // 0
  ASInt   kind;  // 1
  ASInt   netDevice;  // 2
  ASInt64 high;  // 3
  ASInt64 id;  // 4
};
