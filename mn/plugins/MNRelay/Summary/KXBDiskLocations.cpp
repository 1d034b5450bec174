#include "KXBDiskLocations.h"

#include "KXBMountPointChoice.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvStatus.h"

namespace KXB {

std::string KXBDiskLocations::parentOf(const std::string& path) {
  std::string::size_type end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;  // "/a/b/" is "/a/b"
  if (end <= 1) return std::string();             // "/" or one character: no parent
  const std::string::size_type slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string KXBDiskLocations::resolve(const KXBEID& node, const std::string& path) {
  const std::pair<KXBEID, std::string> key(node, path);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = resolvedPaths_.find(key);
    if (found != resolvedPaths_.end()) return found->second;
  }
  std::string resolved = path;  // when neither the path nor an ancestor can be resolved
  for (std::string asked = path; !asked.empty(); asked = parentOf(asked)) {
    std::string answer;
    if (questions_.resolvePath(node, asked, answer) == 0) {
      resolved = answer + "/";
      break;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return resolvedPaths_.emplace(key, resolved).first->second;
}

int KXBDiskLocations::mountPointsOf(const KXBEID& node, const KXBEnvCache::EnvValuesList& envs,
                                    std::set<KXBEID>& unanswered, std::vector<std::string>& points) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = mountPoints_.find(node);
    if (found != mountPoints_.end()) {
      points = found->second;
      return 0;
    }
  }
  if (unanswered.count(node) != 0) return -1;
  const KXBEnvCache::EnvSP host = envs.getEnv(node);
  if (!host || host->getStatus() != KXBEnvStatus::Running) return -1;
  std::vector<std::string> asked;
  if (questions_.mountPoints(node, asked) != 0) {
    unanswered.insert(node);
    return -1;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  points = mountPoints_.emplace(node, std::move(asked)).first->second;
  return 0;
}

std::string KXBDiskLocations::partitionOf(const KXBEID& node, const std::string& path,
                                          const KXBEnvCache::EnvValuesList& envs, std::set<KXBEID>& unanswered) {
  // The partitions first: a node that cannot list them is not asked about paths either.
  std::vector<std::string> points;
  if (mountPointsOf(node, envs, unanswered, points) != 0 || points.empty()) return std::string();
  return choosePartition(resolve(node, path), points);
}

}  // namespace KXB
