// The objects of the objects tree below a filter object that a caller may summarise: with
// allowed (the caller holds the summary right on the filter itself) every object below
// it; otherwise those on which vSecurity grants the summary right to one of the caller's
// security ids. One DISTINCT query over vParents (joined with vSecurity when needed); the
// ids are bound values, never SQL text. The one statement is its own snapshot: no
// transaction is opened for it (readWithoutTransaction; it reads in the calling thread's
// transaction when one is in scope). Throws AException when the database fails.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBGUID.h"

namespace KXB {

inline constexpr int kSummaryRight = 61;

// The objects in the order the database gives them. They are read before anything is done
// with them, so no connection stays taken while the summary asks nodes about disks.
std::vector<KXBGUID> objectsBelow(const KXBGUID& filter, bool allowed, const std::vector<std::string>& securityIds);

}  // namespace KXB
