#include "PolicyObjectLocks.h"

#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/AException.h"
#include "sqbind/ASChunks.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {

constexpr unsigned int kLockWaitTimeout = 1205;  // the server's ER_LOCK_WAIT_TIMEOUT

}  // namespace

ObjectSet lockExistingObjects(KXBRdbmsTran& tran, const std::vector<KXBGUID>& objects) {
  ObjectSet existing;
  forEachChunk(guidsToRDBMSGuids(objects), PolicyCode::kIdsPerStatement, [&](std::span<const Guid> chunk) {
    BaseObject row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.id).In(chunk)).LockInShareMode();
    while (cursor.Fetch()) existing.insert(rdbmsGuidToGuid(row.id.Get()));
  });
  return existing;
}

void lockComputations(KXBRdbmsTran& tran) {
  // However long the computations before it take: the server's lock wait timeout ends this
  // statement alone (nothing else of the transaction has run), which then waits again.
  for (;;) {
    try {
      tran->Execute("SELECT id FROM PolicyComputationLock WHERE id = 1 FOR UPDATE");
      return;
    } catch (const AException& e) {
      if (e.code() != kLockWaitTimeout) throw;
    }
  }
}

}  // namespace KXB
