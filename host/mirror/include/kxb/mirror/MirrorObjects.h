// The objects tree as the environment mirror uses it. The tree is held by BaseObject's
// parent column; every mirror row of an object hangs off its BaseObject row with
// ON DELETE CASCADE, so removing object rows removes all that belonged to them.
//
// The calls that take a session run in the caller's transaction and throw AException on
// a database failure; removeBaseObject opens (or joins) its own.
#pragma once

#include <vector>

#include "kxb/KXBGUID.h"
#include "sqbind/Guid.h"

class BaseObject;
class ASSession;

namespace KXB {

class KXBRdbms;

// The row of the root of the physical tree, read in the thread's transaction; NULL when
// the database has none. The row is the calling thread's and is overwritten by its next
// call.
const BaseObject* getPhysicalRoot();

// Puts node below root. 0, or -1 when the node's row does not exist.
int linkNonFolder(const BaseObject& node, const BaseObject& root, KXBRdbms& rdbms);
// Checks env's link below its parent: the parent column, written with env's row, must
// name an existing object. 0, or -1 when the row has no parent or the parent does not
// exist (the caller then rolls back).
int linkEnv(const BaseObject& env, KXBRdbms& rdbms);
// Takes env from below the parent the row names, unless it was moved since; 0.
int unlinkEnv(const BaseObject& env, KXBRdbms& rdbms);

// Removes the environment's object row and every object below it, with all their mirror
// rows. 0 (also when there was nothing to remove), or the onRdbmsError result.
int removeBaseObject(const KXBEID& eid);

// Deletes the given objects and everything below them. The ids were collected before:
// no cursor on BaseObject is open while the rows go. Returns the rows deleted.
std::size_t removeObjectsAndDescendants(ASSession& session, const std::vector<Guid>& ids);

}  // namespace KXB
