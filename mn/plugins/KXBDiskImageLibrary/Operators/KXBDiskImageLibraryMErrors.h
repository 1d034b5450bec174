// The "disk_image_library" operator's error table: code -> message format, built at load
// from the exported array (9 entries, the closing {0, ""} included). Each format takes the
// library's last-error text. 10507 (wrong disk image parameters) reads as 10503; 400 has no
// entry and takes the generic table's format. Immutable after load: read from any thread.
#pragma once

#include "kxb/KXBErrors.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {

extern __attribute__((visibility("default"))) const scalarPair<KXBErrorTable> Map_KXBDiskImageLibraryMErrors_Array[9];
extern __attribute__((visibility("default"))) const KXBErrorTable KXBDiskImageLibraryMErrors;

}  // namespace KXB
