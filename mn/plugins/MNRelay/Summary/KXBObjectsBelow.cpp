#include "KXBObjectsBelow.h"

#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/vParents.h"
#include "schema/objects/vSecurity.h"
#include "sqbind/ASCursor.h"

namespace KXB {

std::vector<KXBGUID> objectsBelow(const KXBGUID& filter, bool allowed, const std::vector<std::string>& securityIds) {
  std::vector<KXBGUID> objects;
  KXBRdbmsTran tran;
  vParents parents;
  vSecurity security;
  ASCursor cursor(*tran);
  const ASComparison below = parents.Attr(parents.ancestor) == guidToRDBMSGuid(filter);
  cursor.Filter().DistinctProject({parents.Attr(parents.object)});
  if (allowed) {
    cursor.Filter().Where(below);
  } else {
    cursor.Filter().Where(below && security.Attr(security.rightId) == kSummaryRight &&
                          security.Attr(security.object) == parents.Attr(parents.object) &&
                          security.Attr(security.sid).In(securityIds));
  }
  while (cursor.Fetch()) objects.push_back(rdbmsGuidToGuid(parents.object.Get()));
  // Not committed: it only read, and ending uncommitted is what an inner read may do.
  return objects;
}

}  // namespace KXB
