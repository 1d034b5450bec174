// KXBEnvTypeName: the type name of an environment kind ("taluvenco", "hemiradix", the
// hardware node's): at most 15 characters in a 16-byte value, compared by content.
#pragma once

#include "kxb/limited_length_string.h"

namespace KXB {

using KXBEnvTypeName = limited_length_string<16u, char>;

}  // namespace KXB
