// The "policym" operator's error table: code -> message format, built at load from the
// exported array (6 entries, the closing {0, ""} included). 400 and 414 take the generic
// table's formats. Immutable after load: read from any thread.
#pragma once

#include "kxb/KXBErrors.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {

extern __attribute__((visibility("default"))) const scalarPair<KXBErrorTable> Map_KXBPolicyMErrors_Array[6];
extern __attribute__((visibility("default"))) const KXBErrorTable KXBPolicyMErrors;

}  // namespace KXB
