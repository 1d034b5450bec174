/*
 * Copies optional values into nullable columns, where NULL stands for a value not specified. Each
 * function sets the column in either case, so nothing stale stays in a reused row.
 */
#include "kxb/mirror/MirrorColumns.h"

#include "schema/mirror/Environment.h"

namespace KXB {

void assignBool(ASInt& column, const KXBOptionalProperty<bool>& value) {
  if (value.isSpecified())
    column = value.get() ? 1 : 0;
  else
    column.SetNull();
}

void assignInt(ASInt& column, const KXBOptionalProperty<int>& value) {
  if (value.isSpecified())
    column = value.get();
  else
    column.SetNull();
}

void assignEnvironmentIPList(Environment& row, const KXBOptionalProperty<std::vector<KXBIPAddress>>& addresses) {
  if (!addresses.isSpecified()) {
    row.addresses.SetNull();
    return;
  }
  std::string joined;
  for (const KXBIPAddress& a : addresses.get()) {
    if (!joined.empty()) joined += ',';
    joined += a.address();
  }
  // A specified but empty list gives an empty string, not NULL.
  row.addresses = joined;
}

}  // namespace KXB
