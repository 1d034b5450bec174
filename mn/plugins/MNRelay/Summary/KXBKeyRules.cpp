/*
 * Derives the key under which a classifying counter books an environment: type and platform fall
 * back to the unknown key, while alerts and node technology may give an empty one, which leaves it
 * uncounted.
 */
#include "KXBKeyRules.h"

#include <string_view>

#include "KXBEnvFacts.h"
#include "KXBStatusNames.h"
#include "KXBSummaryKeys.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvStatus.h"

namespace KXB {

namespace {

constexpr std::string_view kCloudLinuxServer = "CloudLinux Server ";

}  // namespace

std::string statusKey(KXBEnvFacts& env) { return statusName(env.env().getStatus()); }

std::string alertKey(KXBEnvFacts& env) { return env.env().getMaxAlertType() != 0 ? "alerted" : std::string(); }

std::string envTypeKey(KXBEnvFacts& env) {
  const std::string type(env.env().getType().c_str());
  return type.empty() ? unknownKey() : type;
}

std::string platformKey(KXBEnvFacts& env) {
  const std::string& platform = env.envPlatform();
  return platform.empty() ? unknownKey() : platform;
}

std::string nodeTechnologyKey(KXBEnvFacts& facts) {
  const KXBEnv& env = facts.env();
  // Tested before the configuration is read, so child types are looked up only for running nodes.
  if (!facts.isEnvType(KXBEnv::type) || env.getStatus() != KXBEnvStatus::Running) return std::string();
  KXBEnvConfig::StringSet childTypes;
  if (env.getConfig().getChildTypes(childTypes) != 0 || !childTypes.isSpecified()) return std::string();
  const std::string nodeType(KXBEnv::type.c_str());
  int others = 0;
  std::string last;
  for (const std::string& type : childTypes.get()) {
    if (type == nodeType) continue;
    ++others;
    last = type;
  }
  // last is meaningful only with exactly one other type; with two, the OS decides instead.
  if (others == 1) return last == "taluvenco" ? "kx.hn.vt" : last == "hemiradix" ? "hm.hn.vt" : std::string();
  if (others != 2) return std::string();
  KXBOS os(nullptr, nullptr, nullptr, nullptr);
  env.getConfig().getOS(os);  // an OS that cannot be read leaves the name empty
  // A prefix test: "CloudLinux Server 8" matches, "CloudLinux Server" without the blank does not.
  return std::string_view(os.name.get()).starts_with(kCloudLinuxServer) ? "wyd.hn.vt" : "ulno.hn.vt";
}

}  // namespace KXB
