// KXB::KXBHWNodeUpdaterSQL: mirrors the hardware nodes into the database: a BaseObject
// row of type 1 below the physical root and an Environment row; sync removes nodes, and
// environments of a node, that the host no longer reports, together with everything
// below them. Registered under KXB::KXBEnv::type.
//
// Stateless: every call is one transaction of its own; safe on any thread.
#pragma once

#include "kxb/KXBEnvUpdater.h"

class BaseObject;

namespace KXB {

class KXBHWNodeUpdaterSQL : public virtual KXBEnvUpdater {
 public:
  int insert(const KXBEnv& env) const override;
  int update(const KXBEnv& env) const override;
  int remove(const KXBEID& eid) const override;
  // eid valid: removes the node's containers and virtual machines (types 2, 3, 4) that
  // keep does not hold (all of them for an empty keep); its samples stay. eid invalid:
  // removes the nodes that keep does not hold. Removed objects take their subtrees along.
  int sync(const KXBEID& eid, const std::set<KXBEID, KXBEnvIDComparator>& keep) const override;
  int check(const KXBEnv& env) const override;

  // Writes the node; 0, -1 without a physical root or when it cannot be linked, or the
  // onRdbmsError result. A stored node whose Environment row is missing gets it again.
  int refreshHWNode(const KXBEnv& env) const;

 private:
  // One attempt of refreshHWNode in a transaction of its own, below root. Throws AException.
  int writeHWNode(const KXBEnv& env, const BaseObject& root) const;
};

void registerHWNodeUpdater();
void removeHWNodeUpdater();

}  // namespace KXB
