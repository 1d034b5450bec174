// insertRow: writes one mirror row as it stands, in a transaction of its own, for the
// sample loaders' tests that set up rows the updaters would not write.
#pragma once

#include "kxb/KXBRdbmsTran.h"

namespace KXB::sample_test {

template <class Row>
void insertRow(Row& row) {
  KXBRdbmsTran tran;
  tran->Insert(row);
  tran.commit();
}

}  // namespace KXB::sample_test
