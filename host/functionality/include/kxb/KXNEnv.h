// KXN::KXNEnv: a virtual machine (or virtual machine sample) seen through its own type:
// the environment with its configuration as a virtual machine configuration.
// Plain value, as KXB::KXBEnv.
#pragma once

#include "kxb/KXBEnv.h"
#include "kxb/KXNEnvConfig.h"

namespace KXN {

class KXNEnv : public KXB::KXBEnv {
 public:
  // The type name of virtual machines: "hemiradix".
  static const KXB::KXBEnvTypeName type;

  KXNEnv() { setType(type); }
  // REQUIRES: env is a virtual machine (KXB_CHECK otherwise; the copy is made all the same).
  explicit KXNEnv(const KXB::KXBEnv& env);
  KXNEnv(const KXB::KXBEID& eid, const KXB::KXBEID& parent, const KXB::KXBEnvStatus& status, KXNEnvConfig config)
      : KXB::KXBEnv(type, eid, parent, status, std::move(config)) {}
};

}  // namespace KXN
