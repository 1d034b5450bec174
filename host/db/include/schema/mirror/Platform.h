// Platform: a platform name, lower-case (table Platform).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class Platform : public ASRecord {
 public:
  Platform() : ASRecord(domain()) {}
  Platform(const Platform&) = default;
  Platform& operator=(const Platform&) = default;
  static const ASDomain& domain();

  ASInt  id;  // 0
  ASVStr name;  // 1
};
