// KXBEIDList: a set of environment ids, each once, in the ids' order. Operators keep the
// environments their commands worked on in one and name the environments a progress
// report concerns with one.
#pragma once

#include <set>

#include "kxb/KXBGUID.h"

namespace KXB {

struct KXBEnvIDComparator {
  bool operator()(const KXBEID& a, const KXBEID& b) const noexcept { return a < b; }
};

using KXBEIDList = std::set<KXBEID, KXBEnvIDComparator>;

}  // namespace KXB
