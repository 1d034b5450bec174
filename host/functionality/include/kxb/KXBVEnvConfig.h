// KXBVEnvConfig: the configuration of a virtual environment (container, virtual machine,
// or a sample of either): KXBEnvConfig with what every virtual environment has. The
// container and virtual machine configurations (KXG::KXGEnvConfig, KXN::KXNEnvConfig)
// add their own attributes and are made from one of these, sharing its message.
// Getters, setters, ownership and threads: as KXBEnvConfig.
#pragma once

#include <set>
#include <string>

#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBQoS.h"

namespace KXB {

class KXBVEnvConfig : public KXBEnvConfig {
 public:
  using QoSSet = KXBOptionalProperty<std::set<KXBQoS>>;

  using KXBEnvConfig::KXBEnvConfig;
  KXBVEnvConfig() noexcept = default;
  // The same configuration seen as a virtual one (shares the message).
  explicit KXBVEnvConfig(const KXBEnvConfig& config) noexcept : KXBEnvConfig(config) {}

  int getQoSes(QoSSet& qoses) const;
  int setQoSes(const QoSSet& qoses);
  int getDisabled(bool& disabled) const;
  int setDisabled(bool disabled);
  int getOfflineServices(StringSet& services) const;
  int setOfflineServices(const StringSet& services);
  // The first attribute common to virtual environments that the message holds and that
  // doesn't read in its type (Type, OS, Addresses, BaseSampleId, QoSes, Disabled); empty
  // when every one reads. A store that writes what reads keeps no value it was not given.
  std::string unreadableSetting() const;
};

}  // namespace KXB
