// Capabilities: a capability of a container sample (table Capabilities).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class Capabilities : public ASRecord {
 public:
  Capabilities() : ASRecord(domain()) {}
  Capabilities(const Capabilities&) = default;
  Capabilities& operator=(const Capabilities&) = default;
  static const ASDomain& domain();

  ASGuid owner;  // 0
  ASVStr name;  // 1
  ASInt  isOn;  // 2
};
