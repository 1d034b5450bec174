// Environment: the mirror row of an environment (node, container, virtual machine, sample) (table Environment).
// Columns by position (0-based), as the record's domain lists them; see
// schema/mirror/ for their meaning.
#pragma once

#include "sqbind/ASDouble.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class Environment : public ASRecord {
 public:
  Environment() : ASRecord(domain()) {}
  Environment(const Environment&) = default;
  Environment& operator=(const Environment&) = default;
  static const ASDomain& domain();

  ASGuid   id;  // 0
  ASInt    envType;  // 1
  ASInt    status;  // 2
  ASInt    statusDetail;  // 3
  ASInt    vtTypeId;  // 4
  ASVStr   name;  // 5
  ASVStr   hostName;  // 6
  ASInt    osInfoId;  // 7
  ASVStr   architecture;  // 8
  ASInt    disabled;  // 9
  ASInt    maxAlertType;  // 10
  ASVStr   eid;  // 11
  ASVStr   addresses;  // 12
  ASVStr   parentEid;  // 13
  ASInt64  statusChanged;  // 14
  ASInt    cpuCount;  // 15
  ASInt    memorySize;  // 16
  ASInt    diskSize;  // 17
  ASInt    veid;  // 18
  ASInt    childCount;  // 19
  ASDouble cpuUsage;  // 20
  ASDouble memoryUsage;  // 21
  ASDouble diskUsage;  // 22
  ASDouble netInUsage;  // 23
  ASDouble netOutUsage;  // 24
  ASDouble diskReadUsage;  // 25
  ASDouble diskWriteUsage;  // 26
  ASGuid   mirrorDigest;  // 27: digest of what the updater last wrote (NULL: write all)
};
