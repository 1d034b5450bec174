// KXBDiskCounter: the disk space the environments give themselves, summed per partition
// of their hardware node (the key is the partition's mount point as the node reports it).
// A virtual machine adds 1024 times the size of each hard disk that has an image path and
// a size; a container adds its "diskspace" QoS entry's second value, placed by its private
// area. An environment whose node cannot list its partitions adds nothing.
//
// One per request (it holds the request's unanswered nodes); the partitions and path
// resolutions it learns are kept by the operator's KXBDiskLocations.
#pragma once

#include <set>

#include "KXBDiskLocations.h"
#include "KXBSummaryCounter.h"

namespace KXB {

class KXBDiskCounter : public KXBSummaryCounter {
 public:
  // envs: the host's environment list the request counts (kept alive by the caller).
  KXBDiskCounter(KXBDiskLocations& locations, const KXBEnvCache::EnvValuesList& envs)
      : locations_(locations), envs_(envs) {}

  void add(KXBEnvFacts& env) override;
  const char* getCounterType() const override { return "ve_disk_type"; }

 private:
  void addVirtualMachine(KXBEnvFacts& env);
  void addContainer(KXBEnvFacts& env);
  void addAt(const KXBEnv& env, const std::string& path, std::int64_t amount);

  KXBDiskLocations& locations_;
  const KXBEnvCache::EnvValuesList& envs_;
  std::set<KXBEID> unanswered_;  // nodes that failed to answer in this request
};

}  // namespace KXB
