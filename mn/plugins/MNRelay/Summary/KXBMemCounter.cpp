/*
 * Reckons how many bytes of memory each environment may take and adds them to one saturating
 * total. add picks the branch by type, platform and, through linuxMemory, the mode; the helpers
 * below hand back an amount and a zero code, or a nonzero code that makes add skip the
 * environment. Nothing is added until the whole amount is known, so a half-reckoned container
 * leaves the total unchanged.
 */
#include "KXBMemCounter.h"

#include <algorithm>

#include "KXBSaturatedSum.h"
#include "KXBSummaryKeys.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXNEnv.h"

namespace KXB {

namespace {

constexpr std::int64_t kPageSize = 4096;
constexpr std::int64_t kMegabyte = 1048576;

// The second value of a QoS entry; -1 when there is none.
int second(KXBEnvFacts& env, const char* name, std::int64_t& value) {
  return env.getQoSValue(name, nullptr, &value);
}

// The key as a string made once: a text this long made per environment costs an allocation.
const std::string& sumKey() {
  static const std::string key(KXBMemCounter::kKey);
  return key;
}

}  // namespace

void KXBMemCounter::add(KXBEnvFacts& env) {
  if (env.isEnvType(KXN::KXNEnv::type)) {
    const auto& size = env.parsed().memorySize;
    // A size that could not be parsed (rc not 0) adds nothing.
    if (size.rc == 0) addSaturated(counts[sumKey()], productSaturated(size.value, kMegabyte));
    return;
  }
  if (std::string(env.env().getType().c_str()) != containerTypeName()) return;
  const std::string& platform = env.envPlatform();
  if (platform.empty()) return;
  // Stays -1 for a platform that is neither windows nor linux, which the last line turns into
  // unlimited.
  std::int64_t amount = -1;
  if (platform == "windows" && windowsMemory(env, amount) != 0) return;
  if (platform == "linux" && linuxMemory(env, amount) != 0) return;
  addSaturated(counts[sumKey()], amount < 0 ? KXBQoS::unlimited : amount);
}

int KXBMemCounter::windowsMemory(KXBEnvFacts& env, std::int64_t& amount) {
  if (second(env, "vprvmem", amount) != 0) return -1;
  if (amount == 0) amount = KXBQoS::unlimited;
  return 0;
}

int KXBMemCounter::linuxMemory(KXBEnvFacts& env, std::int64_t& amount) {
  if (env.parsed().slmMode.rc != 0) return -1;
  const KXBOptionalProperty<std::string>& mode = env.parsed().slmMode.value;
  if (!mode.isSpecified() || mode.get() == "ubc") return ubcMemory(env, amount);
  if (mode.get() == "slm") return slmMemory(env, amount);
  if (mode.get() != "all") return -1;
  std::int64_t slm = 0;
  std::int64_t ubc = 0;
  // Both amounts must be had: if either fails, the container adds nothing rather than the other's
  // value.
  if (slmMemory(env, slm) != 0 || ubcMemory(env, ubc) != 0) return -1;
  amount = std::min(slm, ubc);  // unlimited is the greatest value there is
  return 0;
}

int KXBMemCounter::slmMemory(KXBEnvFacts& env, std::int64_t& amount) {
  return second(env, "slmmemorylimit", amount);
}

int KXBMemCounter::ubcMemory(KXBEnvFacts& env, std::int64_t& amount) {
  std::int64_t barrier = 0;
  std::int64_t limit = 0;
  if (env.getQoSValue("physpages", &barrier, &limit) != 0) return ubcSum(env, amount);
  // A zero barrier or an unlimited limit selects the UBC sum only if privvmpages exists; otherwise
  // the page limits are used.
  if ((barrier == 0 || limit == KXBQoS::unlimited) && env.findQoS("privvmpages")) return ubcSum(env, amount);
  return vswapMemory(env, amount);
}

int KXBMemCounter::ubcSum(KXBEnvFacts& env, std::int64_t& amount) {
  static const char* const kLimits[] = {"kmemsize", "tcprcvbuf", "tcpsndbuf", "dgramrcvbuf", "othersockbuf"};
  std::int64_t sum = 0;
  for (const char* name : kLimits) {
    std::int64_t value = 0;
    if (second(env, name, value) != 0) return -1;
    // One unlimited limit settles the result at once, so entries after it may even be missing.
    if (value == KXBQoS::unlimited) {
      amount = KXBQoS::unlimited;
      return 0;
    }
    sum = sumSaturated(sum, value);
  }
  std::int64_t guarantee = 0;
  if (env.getQoSValue("oomguarpages", &guarantee, nullptr) != 0) return -1;
  // The guarantee is in pages: 1000 adds 4096000 to the sum.
  amount = guarantee == KXBQoS::unlimited ? KXBQoS::unlimited : sumSaturated(sum, productSaturated(guarantee, kPageSize));
  return 0;
}

int KXBMemCounter::vswapMemory(KXBEnvFacts& env, std::int64_t& amount) {
  std::int64_t physical = 0;
  std::int64_t swap = 0;
  if (second(env, "physpages", physical) != 0) return -1;
  if (physical == KXBQoS::unlimited) {
    amount = KXBQoS::unlimited;
    return 0;
  }
  if (second(env, "swappages", swap) != 0) return -1;
  if (swap == KXBQoS::unlimited) {
    amount = KXBQoS::unlimited;
    return 0;
  }
  // For example 262144 + 131072 pages give 1610612736 bytes, and an overcommit of 150 percent then
  // makes 2415919104.
  amount = productSaturated(sumSaturated(physical, swap), kPageSize);
  std::int64_t overcommit = 0;
  if (second(env, "vm_overcommit", overcommit) == 0) amount = percentSaturated(amount, overcommit);
  return 0;
}

}  // namespace KXB
