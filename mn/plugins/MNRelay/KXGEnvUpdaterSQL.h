// KXG::KXGEnvUpdaterSQL: mirrors a container, or a container sample, into the database:
// its object and Environment rows, its KX_Container settings row, its network
// interfaces with their addresses, its features and device nodes, its template usage,
// and for a sample its network settings, QoS entries, capabilities and offline
// services. Registered under KXG::KXGEnv::type; the sample manager calls it too.
//
// Stateless: every refresh is one transaction of its own; safe on any thread.
#pragma once

#include "kxb/KXBEnvUpdater.h"
#include "sqbind/Guid.h"

namespace KXB {
class KXBRdbmsTran;
}

namespace KXG {

class KXGEnvConfig;

class KXGEnvUpdaterSQL : public virtual KXB::KXBEnvUpdater {
 public:
  int insert(const KXB::KXBEnv& env) const override;
  int update(const KXB::KXBEnv& env) const override;
  int remove(const KXB::KXBEID& eid) const override;
  int sync(const KXB::KXBEID& eid, const std::set<KXB::KXBEID, KXB::KXBEnvIDComparator>& keep) const override;
  // -1 for the service container (veid 1), which is not mirrored; 0 otherwise, also when
  // the veid cannot be read.
  int check(const KXB::KXBEnv& env) const override;

  // Writes the container; 0, -1 when it cannot be linked below its parent, or the
  // onRdbmsError result. Nothing is committed unless everything was written.
  int refreshKXGEnv(const KXB::KXBEnv& env) const;
};

bool isServiceVPS(int veid);

void registerKXGEnvUpdater();
void removeKXGEnvUpdater();

}  // namespace KXG
