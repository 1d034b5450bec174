#include "kxb/KXBAccessChecker.h"

#include <unistd.h>

#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/vSecurity.h"
#include "sqbind/ASCursor.h"

namespace KXB {

KXBAccessChecker KXBAccessChecker::getClientContext(std::optional<uid_t> peerUid) {
  if (!peerUid) return KXBAccessChecker(std::string(), false);
  return KXBAccessChecker(securityIdOf(*peerUid), *peerUid == geteuid());
}

std::string KXBAccessChecker::securityIdOf(uid_t uid) {
  return "uid:" + std::to_string(uid);
}

int KXBAccessChecker::accessCheck(const KXBGUIDBase& object, int right) const {
  if (holdsEveryRight_) return 0;
  if (securityId_.empty()) return 1;
  KXBRdbmsTran tran;
  vSecurity row;
  ASCursor cursor(*tran, row);
  cursor.Filter()
      .Project({row.Attr(row.rightId)})
      .Where(row.Attr(row.sid) == securityId_ && row.Attr(row.object) == guidToRDBMSGuid(object) &&
             row.Attr(row.rightId) == right);
  const bool granted = cursor.Fetch();
  // Nothing was written, but a transaction joined to the caller's open one that ends
  // without commit marks the caller's whole transaction failed: a successful lookup
  // therefore always commits.
  tran.commit();
  return granted ? 0 : 1;
}

}  // namespace KXB
