// Column values of the mirror rows made from optional configuration values: a value that
// was not given is NULL, never a default that looks given. Each call marks the column
// assigned, so an Update writes it (NULL included).
#pragma once

#include <vector>

#include "kxb/KXBIPAddress.h"
#include "kxb/KXBOptionalProperty.h"
#include "sqbind/ASInt.h"

class Environment;

namespace KXB {

// Specified: 1 or 0. Unspecified: NULL.
void assignBool(ASInt& column, const KXBOptionalProperty<bool>& value);
// Specified: the value. Unspecified: NULL.
void assignInt(ASInt& column, const KXBOptionalProperty<int>& value);

// The address-list column: the address texts in the given order, joined by commas;
// NULL when the list is unspecified.
void assignEnvironmentIPList(Environment& row, const KXBOptionalProperty<std::vector<KXBIPAddress>>& addresses);

}  // namespace KXB
