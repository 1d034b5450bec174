#include "PolicyObjectLocks.h"

#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASChunks.h"
#include "sqbind/ASCursor.h"

namespace KXB {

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

void lockComputations(KXBRdbmsTran& tran) { tran->Execute("SELECT id FROM PolicyComputationLock WHERE id = 1 FOR UPDATE"); }

}  // namespace KXB
