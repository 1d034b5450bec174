// updateOrInsert: writes a row the refresh believes stored. A row that went missing
// (removed behind the mirror's back) is inserted again, never silently lost.
#pragma once

#include "kxb/KXBRdbmsTran.h"

namespace KXB {

// REQUIRES: Record is a schema record class; row holds every column to write.
template <typename Record>
void updateOrInsert(const KXBRdbmsTran& tran, Record& row) {
  Record copy = row;  // Update clears the assignment marks that Insert would need
  if (tran->Update(row) == 0) tran->Insert(copy);
}

}  // namespace KXB
