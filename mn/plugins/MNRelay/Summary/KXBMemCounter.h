// KXBMemCounter: the memory the environments may take, summed under the one key
// "mem_swap_commitment", in bytes. A virtual machine adds its memory size (megabytes);
// a container adds what its resource limits allow, by its platform and, on Linux, its
// resource-management mode:
//   windows: "vprvmem" (0: unlimited)
//   linux, mode unset or "ubc": the UBC sum, or with vswap limits (physpages + swappages)
//     pages, scaled by "vm_overcommit" percent;  "slm": "slmmemorylimit";  "all": the
//     smaller of the two;  another mode: nothing
//   another platform: unlimited;  no platform: nothing.
// Every sum saturates at KXBQoS::unlimited. Hardware nodes add nothing.
// One per request: no lock.
#pragma once

#include <cstdint>
#include <string>

#include "KXBSummaryCounter.h"

namespace KXB {

class KXBMemCounter : public KXBSummaryCounter {
 public:
  void add(KXBEnvFacts& env) override;
  const char* getCounterType() const override { return "ve_memory_type"; }

  static constexpr const char* kKey = "mem_swap_commitment";

 private:
  // Each gives 0 with the amount (unlimited possible) or -1 when it cannot be reckoned.
  static int windowsMemory(KXBEnvFacts& env, std::int64_t& amount);
  static int linuxMemory(KXBEnvFacts& env, std::int64_t& amount);
  static int slmMemory(KXBEnvFacts& env, std::int64_t& amount);
  static int ubcMemory(KXBEnvFacts& env, std::int64_t& amount);
  static int ubcSum(KXBEnvFacts& env, std::int64_t& amount);
  static int vswapMemory(KXBEnvFacts& env, std::int64_t& amount);
};

}  // namespace KXB
