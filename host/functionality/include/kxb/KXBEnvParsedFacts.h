// KXBEnvParsedFacts: what those that go over many environments at every request (the
// summary's counters) read from an environment's configuration, parsed once when the
// environment enters the host's cache or changes there (KXBEnvCache::cachedFacts), not at
// every read: reading a configuration message costs far more than what is done with it.
// A value whose getter can fail keeps the getter's result beside it, so a reader acts as
// if it had called the getter.
// Immutable once made; any number of threads may read one.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBQoS.h"

namespace KXB {

class KXBEnv;

struct KXBEnvParsedFacts {
  // A getter's result (0: success) and the value it gave.
  template <class T>
  struct Read {
    int rc = -1;
    T value{};
  };
  struct HardDisk {
    std::string imagePath;
    int size = 0;  // megabytes
  };

  // The OS platform (<OS><Platform>) in lower case; empty when the configuration names none.
  std::string platform;
  // The QoS entries, sorted by name; empty when there are none or they cannot be read.
  std::vector<KXBQoS> qos;
  // Containers: the resource-management mode, and the private area (VEPrivateVar with
  // "$VEID" standing for the container's number; empty when either cannot be read).
  Read<KXBOptionalProperty<std::string>> slmMode;
  std::string privateArea;
  // Virtual machines: the memory size (megabytes) and the hard disks that give both an
  // image path and a size.
  Read<int> memorySize;
  std::vector<HardDisk> hardDisks;

  static KXBEnvParsedFacts parse(const KXBEnv& env);
};

}  // namespace KXB
