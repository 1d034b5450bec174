/*
 * Pairs the sample manager's error codes with their message formats and builds the operator's
 * table from them.
 */
#include "KXBSampleMErrors.h"

namespace KXB {

// Entries do not follow code order: kSampleSetError, 10512, stands before kSampleCloneError,
// 10506. A new entry goes before the closing one and changes the size here and in the header.
const scalarPair<KXBErrorTable> Map_KXBSampleMErrors_Array[14] = {
    {kSampleAddError, "Can not add template: %s"},
    {kSampleGetError, "Can not get templates: %s"},
    {kSampleDelError, "Can not delete template: %s"},
    {kSampleConvertError, "Can not convert: %s"},
    {kSampleImportError, "Can not import: %s"},
    {kSampleExportError, "Can not export: %s"},
    {kSampleSetError, "Can not set: %s"},
    {kSampleCloneError, "Can not clone: %s"},
    {kSampleSyncError, "Can not set file share: %s"},
    {kSampleCompatError, "Can not get list of compatible samples: %s"},
    {kSampleValidateError, "Can not validate: %s"},
    {kSampleUpdateError, "Can not update templates status: %s"},
    {kSampleReinstallError, "Can not reinstall: %s"},
    {0, ""},
};

const KXBErrorTable KXBSampleMErrors = makeTable(Map_KXBSampleMErrors_Array);

}  // namespace KXB
