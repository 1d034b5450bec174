// KXBEnvFacts: one environment as the counters of a summary read it. What more than one
// counter needs from its configuration (the platform, the QoS entries) is read once, on
// first use, and kept for the other counters: reading a configuration is most of what
// counting costs. A QoS read that fails, or gives no set, is not remembered (the next
// lookup reads again).
// Made by KXBSummary::add for one environment and dropped after it: no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBQoS.h"

namespace KXB {

class KXBEnvFacts {
 public:
  explicit KXBEnvFacts(KXBEnvCache::EnvSP env) : env_(std::move(env)) {}

  const KXBEnv& env() const noexcept { return *env_; }
  // Whether the environment is of that type.
  bool isEnvType(const KXBEnvTypeName& type) const noexcept;

  // The OS platform in lower case (a node's own configuration, else the environment's
  // virtual one); empty when the OS cannot be read or names none.
  const std::string& envPlatform();
  // The QoS entry named name (searched by lower bound in the sorted entries), or null.
  const KXBQoS* findQoS(const std::string& name);
  // -1 without that entry; else 0 with its first (optional, read as stored) and second
  // values put where asked (either may be null).
  int getQoSValue(const std::string& name, std::int64_t* first, std::int64_t* second);

 private:
  KXBEnvCache::EnvSP env_;
  std::optional<std::string> platform_;
  std::vector<KXBQoS> qos_;  // sorted by name; empty until read
};

}  // namespace KXB
