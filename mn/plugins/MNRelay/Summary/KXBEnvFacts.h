// KXBEnvFacts: one environment as the counters of a summary read it: the environment and
// what its configuration says, as the host's cache parsed it when the environment came or
// changed (KXBEnvParsedFacts): a summary reads no configuration message.
// Made by KXBSummary::add for one environment and dropped after it (it refers to the
// caller's handle): no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kxb/KXBEnvCache.h"
#include "kxb/KXBQoS.h"

namespace KXB {

class KXBEnvFacts {
 public:
  explicit KXBEnvFacts(const KXBEnvCache::EnvSP& env);

  const KXBEnv& env() const noexcept { return *env_; }
  const KXBEnvParsedFacts& parsed() const noexcept { return *facts_; }
  // Whether the environment is of that type.
  bool isEnvType(const KXBEnvTypeName& type) const noexcept;

  // The OS platform in lower case; empty when the OS cannot be read or names none.
  const std::string& envPlatform() const noexcept { return facts_->platform; }
  // The QoS entry named name (searched by lower bound in the sorted entries), or null.
  const KXBQoS* findQoS(const std::string& name) const;
  // -1 without that entry; else 0 with its first (optional, read as stored) and second
  // values put where asked (either may be null).
  int getQoSValue(const std::string& name, std::int64_t* first, std::int64_t* second) const;

 private:
  const KXBEnvCache::EnvSP& env_;  // the caller's handle keeps it alive
  std::optional<KXBEnvParsedFacts> own_;  // for an environment the cache does not hold
  const KXBEnvParsedFacts* facts_;
};

}  // namespace KXB
