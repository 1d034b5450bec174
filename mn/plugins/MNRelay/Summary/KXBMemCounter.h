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

#include "KXBQoSLookup.h"
#include "KXBSummaryCounter.h"

namespace KXB {

class KXBMemCounter : public KXBSummaryCounter {
 public:
  void add(const EnvSP& env) override;
  const char* getCounterType() const override { return "ve_memory_type"; }

  static constexpr const char* kKey = "mem_swap_commitment";

 private:
  // Each gives 0 with the amount (unlimited possible) or -1 when it cannot be reckoned.
  int windowsMemory(std::int64_t& amount);
  int linuxMemory(const EnvSP& env, std::int64_t& amount);
  int slmMemory(std::int64_t& amount);
  int ubcMemory(std::int64_t& amount);
  int ubcSum(std::int64_t& amount);
  int vswapMemory(std::int64_t& amount);
  // The second value of a QoS entry; -1 when there is none.
  int second(const char* name, std::int64_t& value);

  KXBQoSLookup qos_;
};

}  // namespace KXB
