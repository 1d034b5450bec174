#include "KXBKeyRules.h"

#include <string_view>

#include "KXBStatusNames.h"
#include "KXBSummaryKeys.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvStatus.h"
#include "kxb/StringUtils.h"

namespace KXB {

namespace {

constexpr std::string_view kCloudLinuxServer = "CloudLinux Server ";

bool isNode(const KXBEnv& env) { return env.getType() == KXBEnv::type; }

KXBOS osOf(const KXBEnvConfig& config) {
  KXBOS os(nullptr, nullptr, nullptr, nullptr);
  config.getOS(os);  // an OS that cannot be read leaves the record empty
  return os;
}

}  // namespace

std::string statusKey(const KXBEnv& env) { return statusName(env.getStatus()); }

std::string alertKey(const KXBEnv& env) { return env.getMaxAlertType() != 0 ? "alerted" : std::string(); }

std::string envTypeKey(const KXBEnv& env) {
  const std::string type(env.getType().c_str());
  return type.empty() ? unknownKey() : type;
}

std::string platformKey(const KXBEnv& env) {
  const std::string platform =
      toLower(osOf(isNode(env) ? env.getConfig() : env.getVirtualConfig()).platform.get());
  return platform.empty() ? unknownKey() : platform;
}

std::string nodeTechnologyKey(const KXBEnv& env) {
  if (!isNode(env) || env.getStatus() != KXBEnvStatus::Running) return std::string();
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
  if (others == 1) return last == "taluvenco" ? "kx.hn.vt" : last == "hemiradix" ? "hm.hn.vt" : std::string();
  if (others != 2) return std::string();
  return std::string_view(osOf(env.getConfig()).name.get()).starts_with(kCloudLinuxServer) ? "wyd.hn.vt"
                                                                                           : "ulno.hn.vt";
}

}  // namespace KXB
