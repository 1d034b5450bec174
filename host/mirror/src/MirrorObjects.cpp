/*
 * Keeps the object tree, which is held as a parent id in each BaseObject row. Linking sets or
 * checks that id, unlinking resets it, and removal takes the descendants listed by vParents along
 * with the objects. The link functions and removeObjectsAndDescendants run on the caller's session
 * and leave the commit to it, while removeBaseObject opens and commits its own transaction.
 */
#include "kxb/mirror/MirrorObjects.h"

#include <algorithm>

#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"
#include "schema/objects/vParents.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASUpdater.h"

namespace KXB {
namespace {

bool objectExists(ASSession& session, const Guid& id) {
  BaseObject row;
  ASCursor cursor(session);
  cursor.Filter().Project({row.Attr(row.id)}).Where(row.Attr(row.id) == id);
  return cursor.Fetch();
}

int setParent(ASSession& session, const Guid& id, const Guid& parent) {
  BaseObject row;
  // Any count other than one, such as 0 for an unknown id, is reported as -1.
  std::uint64_t matched = ASUpdater(session, row).Set(row.Attr(row.parent), parent).Where(row.Attr(row.id) == id).Execute();
  return matched == 1 ? 0 : -1;
}

// Bounds the bound parameters of one IN list.
constexpr std::size_t kIdsPerStatement = 500;

}  // namespace

const BaseObject* getPhysicalRoot() {
  // Thread-local, so the returned pointer outlives the call; the next call on the same thread
  // fills the same row again.
  thread_local BaseObject root;
  KXBRdbmsTran tran;
  ASCursor cursor(*tran, root);
  cursor.Filter().Where(root.Attr(root.id) == guidToRDBMSGuid(KXBSchema::physicalRootId()));
  return cursor.Fetch() ? &root : nullptr;
}

int linkNonFolder(const BaseObject& node, const BaseObject& root, KXBRdbms& rdbms) {
  return setParent(rdbms, node.id.Get(), root.id.Get());
}

int linkEnv(const BaseObject& env, KXBRdbms& rdbms) {
  // The tree is the parent column, which the row's insert or update already wrote: the
  // link holds when that parent exists.
  if (env.parent.IsNull() || !objectExists(rdbms, env.parent.Get())) return -1;
  return 0;
}

int unlinkEnv(const BaseObject& env, KXBRdbms& rdbms) {
  if (env.parent.IsNull()) return 0;
  BaseObject row;
  // The parent is part of the condition, so an environment moved elsewhere in the meantime keeps
  // its new parent. No match still counts as success.
  ASUpdater(rdbms, row)
      .Set(row.Attr(row.parent), ASGuid())
      .Where(row.Attr(row.id) == env.id.Get() && row.Attr(row.parent) == env.parent.Get())
      .Execute();
  return 0;
}

std::size_t removeObjectsAndDescendants(ASSession& session, const std::vector<Guid>& ids) {
  // Descendants first collected, then deleted: the cursor is closed before any row goes.
  std::vector<Guid> doomed = ids;
  // With 1200 ids the chunks hold 500, 500 and 200; with none, both loops are skipped and the
  // result is 0.
  for (std::size_t at = 0; at < ids.size(); at += kIdsPerStatement) {
    std::vector<Guid> chunk(ids.begin() + at, ids.begin() + std::min(ids.size(), at + kIdsPerStatement));
    vParents link;
    ASCursor cursor(session);
    cursor.Filter().DistinctProject({link.Attr(link.object)}).Where(link.Attr(link.ancestor).In(chunk));
    while (cursor.Fetch()) doomed.push_back(link.object.Get());
  }
  std::size_t deleted = 0;
  for (std::size_t at = 0; at < doomed.size(); at += kIdsPerStatement) {
    std::vector<Guid> chunk(doomed.begin() + at, doomed.begin() + std::min(doomed.size(), at + kIdsPerStatement));
    BaseObject row;
    // An id can be in the list twice, as given and as a descendant of another; its row is deleted
    // and counted once.
    deleted += ASDeleter(session, row).Where(row.Attr(row.id).In(chunk)).Execute();
  }
  return deleted;
}

int removeBaseObject(const KXBEID& eid) {
  try {
    KXBRdbmsTran tran;
    removeObjectsAndDescendants(*tran, {guidToRDBMSGuid(eid)});
    // Without this commit the deletions would not be kept; an AException thrown before or by it
    // becomes the return code of onRdbmsError.
    tran.commit();
    return 0;
  } catch (const AException& e) {
    return onRdbmsError(e);
  }
}

}  // namespace KXB
