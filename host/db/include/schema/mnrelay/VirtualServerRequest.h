// VirtualServerRequest: one stored request for a new virtual server (table
// VirtualServerRequest). Columns by position (0-based), as the record's domain lists them.
// The owner's two optional texts lie in the order contact (1911), full name (1099).
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASVStr.h"
#include "sqbind/ASRecord.h"

class VirtualServerRequest : public ASRecord {
 public:
  VirtualServerRequest() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;                 // 0: the request id (key)
  ASInt   state;              // 1: the request state's number, 0-4
  ASInt   creationDate;       // 2: the client's creation date
  ASInt   modificationDate;   // 3: the client's modification date
  ASVStr  name;               // 4
  ASVStr  ownerLogin;         // 5: owner element 1026
  ASVStr  ownerContact;       // 6: owner element 1911; NULL when not given
  ASVStr  ownerFullName;      // 7: owner element 1099; NULL when not given
  ASVStr  description;        // 8: properties element 1026 (plain text); NULL when not given
  ASVStr  osType;             // 9: properties element 1261; NULL when not given
  ASVStr  platform;           // 10: properties element 2105
  ASVStr  sampleName;         // 11: properties "sample_name"
  ASVStr  configuration;      // 12: properties element 1032 (plain text); NULL when not given
  ASVStr  comment;            // 13: properties element 1496 (plain text); NULL when not given
  ASGuid  result;             // 14: the environment made for the request; NULL when none
};
