/*
 * Stores an optional text in a column, an unspecified one as NULL.
 */
#include "kxb/AssignVStr.h"

namespace KXB {

void assignVStr(ASVStr& column, const KXBOptionalProperty<std::string>& value) {
  if (value.isSpecified()) {
    column.Set(value.get());
  } else {
    column.SetNull();
  }
}

}  // namespace KXB
