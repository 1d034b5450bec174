/*
 * Defines the message formats for codes 10400 to 10404, then builds the lookup table from that
 * array, which therefore has to come first.
 */
#include "KXBPolicyMErrors.h"

namespace KXB {

const scalarPair<KXBErrorTable> Map_KXBPolicyMErrors_Array[6] = {
    {10400, "Internal error: %s"},
    {10401, "Policy does not exists: %s"},
    {10402, "Feature not implemented: %s"},
    {10403, "Object does not exists in database: %s"},
    {10404, "Invalid parameters specified : %s"},
    {0, ""},
};

const KXBErrorTable KXBPolicyMErrors = makeTable(Map_KXBPolicyMErrors_Array);

}  // namespace KXB
