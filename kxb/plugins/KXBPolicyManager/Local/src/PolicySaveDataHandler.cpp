#include "kxb/PolicySaveDataHandler.h"

#include <algorithm>
#include <vector>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBException.h"
#include "kxb/KXBFailureStreaks.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBPolicyMCodes.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTransactional.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "schema/policies/EffectivePolicyAssignment.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASUpdater.h"

namespace KXB {

namespace {

// The slaves whose pushes fail now: the push is repeated at every change and every
// replication_timeout, and a slave that is down is no error of this host.
KXBFailureStreaks& failingSlaves() {
  static KXBFailureStreaks* streaks = new KXBFailureStreaks;  // handlers may outlive the plug-in's statics
  return *streaks;
}

}  // namespace

void PolicySaveDataHandler::handleOk() {
  if (failingSlaves().succeeded(slave_.toString()))
    KXB_LOG2("KXBPolicyManagerLocal")
        .put(Log2::Notice, "[policym] %s: effective policies pushed again",
             KXBNodeDirectory::instance().describe(slave_).c_str());
  if (saveSyncCount(0) != 0)
    KXB_LOG2("KXBPolicyManagerLocal").put(1, "[policym] saving syncCount error:%s", getErrorMessage());
}

void PolicySaveDataHandler::handleError(const KXBRequestErrorData& error) {
  const bool first = failingSlaves().failed(slave_.toString());
  KXB_LOG2("KXBPolicyManagerLocal")
      .put(first ? Log2::Warning : Log2::Trace,
           "[policym] %s: effective policies not pushed: %s (%d); they stay pending and are pushed again",
           KXBNodeDirectory::instance().describe(slave_).c_str(), error.message.c_str(), error.code);
  if (saveSyncCount(1) != 0)
    KXB_LOG2("KXBPolicyManagerLocal").put(1, "[policym] saving syncCount error:%s", getErrorMessage());
}

int PolicySaveDataHandler::saveSyncCount(int failed) {
  return runTransactionalRetried(PolicyCode::kInternal, [&](KXBRdbmsTran& tran) {
    if (failed != 0) {
      for (const KXBGUID& id : ids_) updateSingleEffectivePolicy(tran, failed, id);
      return;
    }
    // Runs on the host's event loop: one statement per chunk, not one per id. A vanished
    // id matches nothing, as the single update does.
    std::vector<Guid> ids;
    for (const KXBGUID& id : ids_) ids.push_back(guidToRDBMSGuid(id));
    for (std::size_t at = 0; at < ids.size(); at += PolicyCode::kIdsPerStatement) {
      const std::vector<Guid> chunk(ids.begin() + at,
                                    ids.begin() + std::min(ids.size(), at + PolicyCode::kIdsPerStatement));
      EffectivePolicyAssignment row;
      ASUpdater(*tran, row).Set(row.Attr(row.syncCount), -1).Where(row.Attr(row.id).In(chunk)).Execute();
    }
  });
}

void PolicySaveDataHandler::updateSingleEffectivePolicy(KXBRdbmsTran& tran, int failed, const KXBGUID& id) {
  EffectivePolicyAssignment row;
  if (failed == 0) {
    ASUpdater(*tran, row).Set(row.Attr(row.syncCount), -1).Where(row.Attr(row.id) == guidToRDBMSGuid(id)).Execute();
    return;
  }
  ASCursor cursor(*tran, row);
  cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
  if (!cursor.Fetch())
    KXB_THROW_ERROR(PolicyCode::kInternal, "can't modify effective policy counter of :" + id.toString());
  const int count = row.syncCount.Get();
  cursor.Close();
  // A synchronised one (-1) becomes pending again (0); a pending one counts the attempt.
  ASUpdater(*tran, row)
      .Set(row.Attr(row.syncCount), count + 1)
      .Where(row.Attr(row.id) == guidToRDBMSGuid(id))
      .Execute();
}

}  // namespace KXB
