/*
 * Defines the operator's message formats, whose %s takes the detail text, and builds its lookup
 * table from them.
 */
#include "KXBIPPoolMErrors.h"

namespace KXB {

const scalarPair<KXBErrorTable> Map_KXBIPPoolMErrors_Array[13] = {
    {10300, "Internal error: %s"},
    {10301, "IP Pool does not exists: %s"},
    {10302, "Feature not implemented: %s"},
    {10303, "IP Pool has range intersection: %s"},
    {10304, "IP Pool has range intersection in database: %s"},
    {10305, "Invalid binding type: %s"},
    {10306, "Binding already exists: %s"},
    {10307, "Object does not exists in database: %s"},
    {10308, "No free addresses in pool : %s"},
    {10309, "Invalid parameters specified : %s"},
    {10311, "Specified IP pool is disabled : %s"},
    {10312, "IP Pool cannot have ranges of both IPv4 and IPv6 types: %s"},
    {0, ""},
};

// Must stay below the array: within one source file, dynamic initialisation runs from top to
// bottom, and makeTable takes its entries from there.
const KXBErrorTable KXBIPPoolMErrors = makeTable(Map_KXBIPPoolMErrors_Array);

}  // namespace KXB
