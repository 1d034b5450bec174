// retryDeadlockVictim: runs attempt, and runs it again (five times in all at most) when it
// throws the server's deadlock error while it opened its thread's transaction itself: the
// server rolled that transaction back whole, so nothing of the attempt stays and a second
// one is safe. Two writers that take the same rows in another order are both correct and
// one of them is chosen; the victim should not fail its request for that. Inside a
// caller's transaction the error goes on to that caller, whose transaction is lost.
// attempt must start from scratch each time (clear what it fills).
#pragma once

#include "kxb/KXBRdbmsTran.h"
#include "sqbind/AException.h"

namespace KXB {

// The server's error for a transaction it chose as a deadlock's victim and rolled back.
inline constexpr unsigned int kDeadlockError = 1213;

template <class Attempt>
decltype(auto) retryDeadlockVictim(Attempt&& attempt) {
  constexpr int kAttempts = 5;
  const bool ownTransaction = !KXBRdbmsTran::inScopeOnThisThread();
  for (int round = 1;; ++round) {
    try {
      return attempt();
    } catch (const AException& e) {
      if (e.code() != kDeadlockError || !ownTransaction || round == kAttempts) throw;
    }
  }
}

}  // namespace KXB
