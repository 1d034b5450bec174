// KXN::KXNEnvUpdaterSQL: mirrors a virtual machine, or a machine sample, into the
// database: its object and Environment rows, its HM_VirtualMachine settings row, one
// HM_VMDevice row per device with a row in its class's table, the network rows of its
// adapters, and for a sample its name servers, search domains, QoS entries and offline
// services. Registered under KXN::KXNEnv::type; the sample manager calls it too.
//
// Secrets: the VNC password and the share credentials of optical disks are stored (the
// nodes need them) and never logged.
// Stateless: every refresh is one transaction of its own; safe on any thread.
#pragma once

#include "kxb/KXBEnvUpdater.h"

namespace KXN {

class KXNEnvUpdaterSQL : public virtual KXB::KXBEnvUpdater {
 public:
  int insert(const KXB::KXBEnv& env) const override;
  int update(const KXB::KXBEnv& env) const override;
  int remove(const KXB::KXBEID& eid) const override;
  int sync(const KXB::KXBEID& eid, const std::set<KXB::KXBEID, KXB::KXBEnvIDComparator>& keep) const override;
  int check(const KXB::KXBEnv& env) const override;

  // Writes the machine; 0, -1 when it cannot be linked below its parent, or the
  // onRdbmsError result. Nothing is committed unless everything was written.
  int refreshKXNEnv(const KXB::KXBEnv& env) const;
};

void registerKXNEnvUpdater();
void removeKXNEnvUpdater();

}  // namespace KXN
