// readWithoutTransaction: runs a read that one statement answers outside any transaction of
// its own. A single SELECT in autocommit already sees one consistent snapshot, so the
// START TRANSACTION and ROLLBACK a KXBRdbmsTran puts around it would only cost two more
// round trips to the server.
//   - On a thread whose KXBRdbmsTran is in scope, read runs on that connection, in its
//     open transaction if there is one (and sees what it wrote).
//   - Otherwise read gets an idle pool connection, which goes back to the pool afterwards.
//     A connection the server dropped while idle is noticed when read fails on it: the
//     idle connections are then discarded and read runs once more on a new one, so read
//     must start from scratch each time it is called (clear what it fills).
// read must not open a KXBRdbmsTran of its own. Throws AException when the database
// fails (and whatever read throws).
#pragma once

#include <functional>

#include "kxb/KXBRdbms.h"

namespace KXB {

void readWithoutTransaction(const std::function<void(KXBRdbms&)>& read);

}  // namespace KXB
