// runSelfCommitting: runs a statement that keeps its own transaction (a stored procedure
// that, called outside any transaction, starts one, and commits it or rolls it back
// before it returns) without the START TRANSACTION and COMMIT round trips of a
// KXBRdbmsTran around it.
//   - On a thread whose KXBRdbmsTran is in scope, call runs on that connection, in its
//     open transaction: the statement must then leave the transaction to its owner (a
//     procedure tells the two cases apart by @@in_transaction).
//   - Otherwise call gets an idle pool connection in autocommit. When call throws, a
//     transaction it may have left open is rolled back before the connection goes back to
//     the pool (one that cannot roll back is closed). A connection the server dropped is
//     not tried again, since the statement may have run: the idle connections are
//     discarded, so that the caller's next transaction gets a new one.
// Throws AException when the database fails (and whatever call throws).
#pragma once

#include <functional>

#include "kxb/KXBRdbms.h"

namespace KXB {

void runSelfCommitting(const std::function<void(KXBRdbms&)>& call);

}  // namespace KXB
