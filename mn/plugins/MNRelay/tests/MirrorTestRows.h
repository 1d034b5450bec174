// What the mirror's updater tests read and prepare in the database: every row of a table,
// and a hardware node's objects-tree row below the physical root. Each call runs in a
// transaction of its own.
#pragma once

#include <vector>

#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB::mirror_test {

template <typename Record>
std::vector<Record> rows() {
  KXBRdbmsTran tran;
  Record r;
  ASCursor cursor(*tran, r);
  std::vector<Record> out;
  while (cursor.Fetch()) out.push_back(r);
  return out;
}

template <typename Record>
int count() {
  return static_cast<int>(rows<Record>().size());
}

inline void addNode(const KXBEID& id) {
  KXBRdbmsTran tran;
  BaseObject o;
  o.id = guidToRDBMSGuid(id);
  o.type = 1;
  o.parent = guidToRDBMSGuid(KXBSchema::physicalRootId());
  tran->Insert(o);
  tran.commit();
}

}  // namespace KXB::mirror_test
