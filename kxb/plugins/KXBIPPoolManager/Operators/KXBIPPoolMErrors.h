// The "ip_poolm" operator's error table: code -> message format, built at load from the
// exported array (13 entries, the closing {0, ""} included). 10310 and 400 have no entry:
// 400 takes the generic table's format, and a code no table knows is answered with the
// operation's own text, so the pool id of a 10310 still reaches the client.
// Immutable after load: read from any thread.
#pragma once

#include "kxb/KXBErrors.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {

extern __attribute__((visibility("default"))) const scalarPair<KXBErrorTable> Map_KXBIPPoolMErrors_Array[13];
extern __attribute__((visibility("default"))) const KXBErrorTable KXBIPPoolMErrors;

}  // namespace KXB
