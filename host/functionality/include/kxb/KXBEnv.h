// KXBEnv: one environment as the host knows it: its type name, id, parent, status and
// configuration. A hardware node has the type KXBEnv::type; containers and virtual
// machines (KXG::KXGEnv, KXN::KXNEnv) have theirs. Samples are environments of the
// container or virtual machine type whose configuration marks them as samples.
//
// The configuration is held as a KXBVEnvConfig whatever the type (a node's simply has no
// virtual attributes): getConfig gives it as the node configuration, getVirtualConfig as
// the virtual one. Both are the same object.
//
// Plain value: copies are independent (the configuration is copied on write). No
// locking: one thread at a time uses a given object; the cache hands out environments as
// shared handles to const objects, which any number of threads may read at once.
#pragma once

#include "kxb/KXBEnvStatus.h"
#include "kxb/KXBEnvTypeName.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBVEnvConfig.h"

namespace KXB {

class KXBEnv {
 public:
  // The type name of hardware nodes.
  static const KXBEnvTypeName type;

  KXBEnv() = default;  // no type, invalid id
  KXBEnv(const KXBEnvTypeName& envType, const KXBEID& eid, const KXBEID& parent, const KXBEnvStatus& status,
         KXBVEnvConfig config);
  virtual ~KXBEnv();
  KXBEnv(const KXBEnv&) = default;
  KXBEnv& operator=(const KXBEnv&) = default;
  KXBEnv(KXBEnv&&) noexcept = default;
  KXBEnv& operator=(KXBEnv&&) noexcept = default;

  const KXBEnvTypeName& getType() const noexcept { return m_type; }
  const KXBEID& getEID() const noexcept { return m_eid; }
  // The node (or, for a sample, the object) the environment sits below; invalid for a
  // node.
  const KXBEID& getParentEID() const noexcept { return m_parent; }
  // The state code of the status; getEnvStatus gives both its integers.
  int getStatus() const noexcept { return m_status.state; }
  const KXBEnvStatus& getEnvStatus() const noexcept { return m_status; }
  // The most severe alert type raised on the environment; 0 when none.
  int getMaxAlertType() const noexcept { return m_maxAlertType; }

  const KXBEnvConfig& getConfig() const noexcept { return m_config; }
  const KXBVEnvConfig& getVirtualConfig() const noexcept { return m_config; }
  KXBVEnvConfig& getVirtualConfig() noexcept { return m_config; }

  void setType(const KXBEnvTypeName& envType) { m_type = envType; }
  void setEID(const KXBEID& eid) noexcept { m_eid = eid; }
  void setParentEID(const KXBEID& parent) noexcept { m_parent = parent; }
  void setStatus(const KXBEnvStatus& status) noexcept { m_status = status; }
  void setMaxAlertType(int alertType) noexcept { m_maxAlertType = alertType; }
  void setConfig(KXBVEnvConfig config) noexcept { m_config = std::move(config); }

 private:
  KXBEnvTypeName m_type;
  KXBEID m_eid;
  KXBEID m_parent;
  KXBEnvStatus m_status;
  int m_maxAlertType = 0;
  KXBVEnvConfig m_config;
};

}  // namespace KXB
