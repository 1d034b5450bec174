// An object of the tree written straight into the test's database, as the mirror would
// have written it, for an end-to-end test to prepare before its host starts.
#pragma once

#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"

namespace KXB::testing {

// A BaseObject row of type under parent (no parent link when parent is invalid).
inline void insertObjectRow(const KXBGUID& id, int type, const KXBGUID& parent = KXBGUID()) {
  KXBRdbmsTran tran;
  BaseObject row;
  row.id = guidToRDBMSGuid(id);
  row.type = type;
  if (parent.isValid()) row.parent = guidToRDBMSGuid(parent);
  tran->Insert(row);
  tran.commit();
}

}  // namespace KXB::testing
