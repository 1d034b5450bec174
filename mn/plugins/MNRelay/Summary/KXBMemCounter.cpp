#include "KXBMemCounter.h"

#include <algorithm>

#include "KXBSaturatedSum.h"
#include "KXBSummaryKeys.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/StringUtils.h"

namespace KXB {

namespace {

constexpr std::int64_t kUnlimited = KXBQoS::unlimited;
constexpr std::int64_t kPageSize = 4096;
constexpr std::int64_t kMegabyte = 1048576;

std::string platformOf(const KXBEnvConfig& config) {
  KXBOS os(nullptr, nullptr, nullptr, nullptr);
  config.getOS(os);
  return toLower(os.platform.get());
}

}  // namespace

int KXBMemCounter::second(const char* name, std::int64_t& value) { return qos_.getValues(name, nullptr, &value); }

void KXBMemCounter::add(const EnvSP& env) {
  qos_.reset(env);
  if (env->getType() == KXN::KXNEnv::type) {
    int size = 0;
    if (KXN::KXNEnvConfig(env->getVirtualConfig()).getMemorySize(size) == 0)
      addSaturated(counts[kKey], productSaturated(size, kMegabyte));
    return;
  }
  if (std::string(env->getType().c_str()) != containerTypeName()) return;
  const std::string platform = platformOf(env->getVirtualConfig());
  if (platform.empty()) return;
  std::int64_t amount = -1;
  if (platform == "windows" && windowsMemory(amount) != 0) return;
  if (platform == "linux" && linuxMemory(env, amount) != 0) return;
  addSaturated(counts[kKey], amount < 0 ? kUnlimited : amount);
}

int KXBMemCounter::windowsMemory(std::int64_t& amount) {
  if (second("vprvmem", amount) != 0) return -1;
  if (amount == 0) amount = kUnlimited;
  return 0;
}

int KXBMemCounter::linuxMemory(const EnvSP& env, std::int64_t& amount) {
  KXG::KXGEnvConfig::OptString mode;
  if (KXG::KXGEnvConfig(env->getVirtualConfig()).getSLMMode(mode) != 0) return -1;
  if (!mode.isSpecified() || mode.get() == "ubc") return ubcMemory(amount);
  if (mode.get() == "slm") return slmMemory(amount);
  if (mode.get() != "all") return -1;
  std::int64_t slm = 0;
  std::int64_t ubc = 0;
  if (slmMemory(slm) != 0 || ubcMemory(ubc) != 0) return -1;
  amount = std::min(slm, ubc);  // unlimited is the greatest value there is
  return 0;
}

int KXBMemCounter::slmMemory(std::int64_t& amount) { return second("slmmemorylimit", amount); }

int KXBMemCounter::ubcMemory(std::int64_t& amount) {
  std::int64_t barrier = 0;
  std::int64_t limit = 0;
  if (qos_.getValues("physpages", &barrier, &limit) != 0) return ubcSum(amount);
  if ((barrier == 0 || limit == kUnlimited) && qos_.find("privvmpages")) return ubcSum(amount);
  return vswapMemory(amount);
}

int KXBMemCounter::ubcSum(std::int64_t& amount) {
  static const char* const kLimits[] = {"kmemsize", "tcprcvbuf", "tcpsndbuf", "dgramrcvbuf", "othersockbuf"};
  std::int64_t sum = 0;
  for (const char* name : kLimits) {
    std::int64_t value = 0;
    if (second(name, value) != 0) return -1;
    if (value == kUnlimited) {
      amount = kUnlimited;
      return 0;
    }
    sum = sumSaturated(sum, value);
  }
  std::int64_t guarantee = 0;
  if (qos_.getValues("oomguarpages", &guarantee, nullptr) != 0) return -1;
  amount = guarantee == kUnlimited ? kUnlimited : sumSaturated(sum, productSaturated(guarantee, kPageSize));
  return 0;
}

int KXBMemCounter::vswapMemory(std::int64_t& amount) {
  std::int64_t physical = 0;
  std::int64_t swap = 0;
  if (second("physpages", physical) != 0) return -1;
  if (physical == kUnlimited) {
    amount = kUnlimited;
    return 0;
  }
  if (second("swappages", swap) != 0) return -1;
  if (swap == kUnlimited) {
    amount = kUnlimited;
    return 0;
  }
  amount = productSaturated(sumSaturated(physical, swap), kPageSize);
  std::int64_t overcommit = 0;
  if (second("vm_overcommit", overcommit) == 0) amount = percentSaturated(amount, overcommit);
  return 0;
}

}  // namespace KXB
