/*
 * Hands the function name of a refused column value to KXB::abort.
 */
#include "kxb/mirror/ColumnValues.h"

namespace KXB {

void reportRefusedColumnValue(const char* function) {
  KXB::abort("KXBMirror", __FILE__, __LINE__, "cfgSetter", function);
}

}  // namespace KXB
