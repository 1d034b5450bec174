/*
 * Defines the error array and then the table made from it; objects in one source file are
 * initialised in order of definition, so the array must stay above the table.
 */
#include "KXBDiskImageLibraryMErrors.h"

namespace KXB {

const scalarPair<KXBErrorTable> Map_KXBDiskImageLibraryMErrors_Array[9] = {
    {10500, "Internal error : %s"},
    {10501, "Feature not implemented : %s"},
    {10502, "File share does not exist : %s"},
    {10503, "File share parameter(s) is wrong : %s"},
    {10504, "File share is not accessible : %s"},
    {10505, "File share connection error : %s"},
    {10506, "Disk image does not exist : %s"},
    {10507, "File share parameter(s) is wrong : %s"},
    {0, ""},
};

const KXBErrorTable KXBDiskImageLibraryMErrors = makeTable(Map_KXBDiskImageLibraryMErrors_Array);

}  // namespace KXB
