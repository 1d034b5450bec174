// KXG::KXGEnv: a container (or container sample) seen through its own type: the
// environment with its configuration as a container configuration.
// Plain value, as KXB::KXBEnv.
#pragma once

#include "kxb/KXBEnv.h"
#include "kxb/KXGEnvConfig.h"

namespace KXG {

class KXGEnv : public KXB::KXBEnv {
 public:
  // The type name of containers: "taluvenco".
  static const KXB::KXBEnvTypeName type;

  KXGEnv() { setType(type); }
  // REQUIRES: env is a container (KXB_CHECK otherwise; the copy is made all the same).
  explicit KXGEnv(const KXB::KXBEnv& env);
  KXGEnv(const KXB::KXBEID& eid, const KXB::KXBEID& parent, const KXB::KXBEnvStatus& status, KXGEnvConfig config)
      : KXB::KXBEnv(type, eid, parent, status, std::move(config)) {}

  // The configuration as a container configuration (sharing its message).
  KXGEnvConfig getKXGConfig() const { return KXGEnvConfig(getVirtualConfig()); }
};

}  // namespace KXG
