// KXG::KXGEnvUpdaterSQL: mirrors a container, or a container sample, into the database:
// its object and Environment rows, its KX_Container settings row, its network
// interfaces with their addresses, its features and device nodes, its template usage,
// and for a sample its network settings, QoS entries, capabilities and offline
// services. Registered under KXG::KXGEnv::type; the sample manager calls it too.
//
// Stateless; safe on any thread. A refresh of one container is one transaction; many are
// written a batch per transaction (refreshMany), the containers new to the mirror with
// multi-row statements, a table at a time for the whole batch.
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
  // Writes many containers a batch per transaction; a batch in which one fails is rolled
  // back and written again one container per transaction, so that one keeps none of its
  // rows and the others land.
  std::vector<int> refreshMany(const std::vector<Offer>& offers) const override;

 private:
  // The offers in one transaction: true when all were written and committed; false when
  // nothing of them was (one failed, or they cannot be written together).
  bool refreshBatch(const std::vector<Offer>& offers) const;
};

bool isServiceVPS(int veid);

void registerKXGEnvUpdater();
void removeKXGEnvUpdater();

}  // namespace KXG
