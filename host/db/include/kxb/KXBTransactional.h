// runTransactional: the edge of a public operation of a local library: body(tran) runs in a
// transaction (KXBRdbmsTran, joining one the thread already holds) that commits when it
// returns. A KXBException gives its code, its text made the last error; a database
// failure (AException) is reported to onRdbmsError and gives databaseErrorCode; either way
// nothing of the body is committed. 0 on success.
#pragma once

#include <utility>

#include "kxb/KXBException.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "sqbind/AException.h"

namespace KXB {

template <class Body>
int runTransactional(int databaseErrorCode, KXBRdbmsTran::Isolation isolation, Body&& body) {
  try {
    KXBRdbmsTran tran(isolation);
    body(tran);
    tran.commit();
    return 0;
  } catch (const KXBException& e) {
    return processException(e);
  } catch (const AException& e) {
    onRdbmsError(e);
    return databaseErrorCode;
  }
}

template <class Body>
int runTransactional(int databaseErrorCode, Body&& body) {
  return runTransactional(databaseErrorCode, KXBRdbmsTran::Isolation::Snapshot, std::forward<Body>(body));
}

}  // namespace KXB
