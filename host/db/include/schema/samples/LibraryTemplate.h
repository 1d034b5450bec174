// LibraryTemplate: the status of a virtual-machine template of the Library Template
// Storage (table LibraryTemplate), deleted with the template's BaseObject row.
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"

class LibraryTemplate : public ASRecord {
 public:
  LibraryTemplate() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;            // 0: key, the template's id
  ASInt   availability;  // 1: 1 when the storage was read and every image measured, else 0
  ASInt64 size;          // 2: bytes of the measured images (column size_bytes)
};
