/*
 * Collects the distinct objects below a filter object in one query, reading all rows into memory
 * before returning.
 */
#include "KXBObjectsBelow.h"

#include "kxb/KXBRdbmsRead.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/vParents.h"
#include "schema/objects/vSecurity.h"
#include "sqbind/ASCursor.h"

namespace KXB {

std::vector<KXBGUID> objectsBelow(const KXBGUID& filter, bool allowed, const std::vector<std::string>& securityIds) {
  std::vector<KXBGUID> objects;
  // One statement: its own snapshot, no transaction around it.
  readWithoutTransaction([&](KXBRdbms& db) {
    // Starts afresh on each run of this body, so a repeated run would not double the rows.
    objects.clear();
    vParents parents;
    vSecurity security;
    ASCursor cursor(db);
    const ASComparison below = parents.Attr(parents.ancestor) == guidToRDBMSGuid(filter);
    // An object granted through two of the security ids joins twice; DISTINCT returns it once.
    cursor.Filter().DistinctProject({parents.Attr(parents.object)});
    if (allowed) {
      cursor.Filter().Where(below);
    } else {
      cursor.Filter().Where(below && security.Attr(security.rightId) == kSummaryRight &&
                            security.Attr(security.object) == parents.Attr(parents.object) &&
                            security.Attr(security.sid).In(securityIds));
    }
    while (cursor.Fetch()) objects.push_back(rdbmsGuidToGuid(parents.object.Get()));
  });
  return objects;
}

}  // namespace KXB
