// KXBStatusNames: the names of environment status values, from the category "states" of
// the host's vocabulary (element 1026 of each parameter, whose id is the value).
//
// Process-wide: loaded by the first lookup that finds the category, under a lock, once;
// never reloaded. While the vocabulary or its category is missing every lookup gives
// "unknown" and the next one tries to load again. After the load, lookups read the names
// without the lock (the flag is published with release/acquire, so a reader that sees it
// set sees the whole map). Thread-safe.
#pragma once

#include <string>

namespace KXB {

// The name of status value, or "unknown".
const std::string& statusName(int status);

// For tests: forget what was loaded, so the next lookup loads again. REQUIRES: no lookup
// runs at the same time.
void resetStatusNamesForTesting();

}  // namespace KXB
