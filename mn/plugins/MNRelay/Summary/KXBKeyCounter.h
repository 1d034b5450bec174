// KXBKeyCounter<Type, Classify>: a counter that counts each environment once, under the key
// Classify gives it (an empty key: not counted), for the five counters that classify
// rather than sum (the rules are in KXBKeyRules.h):
//   KXBStatusCounter  "env_status_type"    the status name, or "unknown"
//   KXBAlertedCounter "env_alerted_type"   "alerted" for an environment with an alert
//   KXBCtVtCounter    "env_vt_type"        the environment's type name, or "unknown"
//   KXBVtCounter      "env_vt_type"        a running node's technology
//   KXBOsCounter      "env_platform_type"  the lower-cased OS platform, or "unknown"
#pragma once

#include <string>

#include "KXBKeyRules.h"
#include "KXBSummaryCounter.h"

namespace KXB {

template <const char* Type, std::string (*Classify)(KXBEnvFacts&)>
class KXBKeyCounter : public KXBSummaryCounter {
 public:
  void add(KXBEnvFacts& env) override {
    const std::string key = Classify(env);
    if (!key.empty()) count(key);
  }
  const char* getCounterType() const override { return Type; }
};

inline constexpr char kStatusType[] = "env_status_type";
inline constexpr char kAlertedType[] = "env_alerted_type";
inline constexpr char kVtType[] = "env_vt_type";
inline constexpr char kPlatformType[] = "env_platform_type";

using KXBStatusCounter = KXBKeyCounter<kStatusType, statusKey>;
using KXBAlertedCounter = KXBKeyCounter<kAlertedType, alertKey>;
using KXBCtVtCounter = KXBKeyCounter<kVtType, envTypeKey>;
using KXBVtCounter = KXBKeyCounter<kVtType, nodeTechnologyKey>;
using KXBOsCounter = KXBKeyCounter<kPlatformType, platformKey>;

}  // namespace KXB
