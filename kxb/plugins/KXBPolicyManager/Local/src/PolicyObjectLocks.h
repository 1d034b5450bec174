// The library's row locks. Internal to the library.
//
// lockExistingObjects: which of the given objects exist now, each kept (shared lock) from
// being deleted until the transaction ends.
//
// A transaction reads its snapshot: an object the mirror deleted after that still shows
// in every plain read, and a row written for it then fails the foreign key. What is to be
// written for an object is checked here first, with the rows as last committed.
#pragma once

#include <unordered_set>
#include <vector>

#include "kxb/KXBGUID.h"

namespace KXB {

class KXBRdbmsTran;

using ObjectSet = std::unordered_set<KXBGUID, KXBGUIDHash>;

ObjectSet lockExistingObjects(KXBRdbmsTran& tran, const std::vector<KXBGUID>& objects);

// Waits for a computation of effective policies in progress (another request's, a tick's)
// to end, however long it takes, and keeps the next one waiting until this transaction
// ends. Called first in a
// transaction, before any read: its snapshot then holds what the one before committed.
void lockComputations(KXBRdbmsTran& tran);

}  // namespace KXB
