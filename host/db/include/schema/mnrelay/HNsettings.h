// HNsettings: free-form settings of hardware nodes, one row per (node, name) (table HNsettings).
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class HNsettings : public ASRecord {
 public:
  HNsettings() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  node;        // 0: the hardware node's EID
  ASVStr  name;        // 1: the setting's name (byte-wise compared)
  ASVStr  value;       // 2: the setting's value
};
