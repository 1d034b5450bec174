// The "sample_manager" operator's error table: code -> message format, built at load from
// the exported array (14 entries, the closing {0, ""} included). Each format takes the
// local library's last-error text (or the handler's own). 400 and 1 have no entry and take
// the host's generic formats. Immutable after load: read from any thread.
#pragma once

#include "kxb/KXBErrors.h"
#include "kxb/KXBScalarPair.h"

namespace KXB {

// The codes, by what failed.
inline constexpr int kSampleAddError = 10500;
inline constexpr int kSampleGetError = 10501;
inline constexpr int kSampleDelError = 10502;
inline constexpr int kSampleConvertError = 10503;
inline constexpr int kSampleImportError = 10504;
inline constexpr int kSampleExportError = 10505;
inline constexpr int kSampleCloneError = 10506;
inline constexpr int kSampleCompatError = 10507;
inline constexpr int kSampleSyncError = 10508;
inline constexpr int kSampleValidateError = 10509;
inline constexpr int kSampleReinstallError = 10510;
inline constexpr int kSampleUpdateError = 10511;
inline constexpr int kSampleSetError = 10512;

extern __attribute__((visibility("default"))) const scalarPair<KXBErrorTable> Map_KXBSampleMErrors_Array[14];
extern __attribute__((visibility("default"))) const KXBErrorTable KXBSampleMErrors;

}  // namespace KXB
