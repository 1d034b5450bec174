// runTransactional: the edge of a public operation of a local library: body(tran) runs in a
// transaction (KXBRdbmsTran, joining one the thread already holds) that commits when it
// returns. A KXBException gives its code, its text made the last error; a database
// failure (AException) is reported to onRdbmsError and gives databaseErrorCode; either way
// nothing of the body is committed. 0 on success.
//
// runTransactionalRetried: the same, and a transaction the server chose as a deadlock's
// victim runs again (retryDeadlockVictim: only when the call opened the thread's
// transaction). body must then start from scratch each time: clear what it fills.
#pragma once

#include <utility>

#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBException.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "sqbind/AException.h"

namespace KXB {

namespace transactional_detail {

template <class Run>
int codeOf(int databaseErrorCode, Run&& run) {
  try {
    run();
    return 0;
  } catch (const KXBException& e) {
    return processException(e);
  } catch (const AException& e) {
    onRdbmsError(e);
    return databaseErrorCode;
  }
}

template <class Body>
void runOnce(KXBRdbmsTran::Isolation isolation, Body& body) {
  KXBRdbmsTran tran(isolation);
  body(tran);
  tran.commit();
}

}  // namespace transactional_detail

template <class Body>
int runTransactional(int databaseErrorCode, KXBRdbmsTran::Isolation isolation, Body&& body) {
  return transactional_detail::codeOf(databaseErrorCode, [&] { transactional_detail::runOnce(isolation, body); });
}

template <class Body>
int runTransactional(int databaseErrorCode, Body&& body) {
  return runTransactional(databaseErrorCode, KXBRdbmsTran::Isolation::Snapshot, std::forward<Body>(body));
}

template <class Body>
int runTransactionalRetried(int databaseErrorCode, Body&& body) {
  return transactional_detail::codeOf(databaseErrorCode, [&] {
    retryDeadlockVictim([&] { transactional_detail::runOnce(KXBRdbmsTran::Isolation::Snapshot, body); });
  });
}

}  // namespace KXB
