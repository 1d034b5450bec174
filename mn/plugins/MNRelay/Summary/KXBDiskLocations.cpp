#include "KXBDiskLocations.h"

#include "KXBMountPointChoice.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXBEnvStatus.h"
#include "kxb/KXBNodeTransport.h"

namespace KXB {

namespace {

// The outcomes in which the node gave no answer (see KXBRequestAgent), unlike an answer
// that it cannot resolve the path.
bool isTransportFailure(int rc) {
  return rc == kNodeTimeout || rc == kNodeCancelled || rc == kNodeUnreachable || rc == kNodeBroken;
}

}  // namespace

std::string KXBDiskLocations::parentOf(const std::string& path) {
  std::string::size_type end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;  // "/a/b/" is "/a/b"
  if (end <= 1) return std::string();             // "/" or one character: no parent
  const std::string::size_type slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int KXBDiskLocations::resolve(const KXBEID& node, const std::string& path, std::set<KXBEID>& unanswered,
                              std::string& resolved) {
  const std::pair<KXBEID, std::string> key(node, path);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = resolvedPaths_.find(key);
    if (found != resolvedPaths_.end()) {
      resolved = found->second;
      return 0;
    }
  }
  // A node that did not answer once in this request is not made to wait out its time-out
  // again for every path and ancestor that follow.
  if (unanswered.count(node) != 0) return -1;
  std::string walked = path;  // when neither the path nor an ancestor can be resolved
  for (std::string asked = path; !asked.empty(); asked = parentOf(asked)) {
    std::string answer;
    const int rc = questions_.resolvePath(node, asked, answer);
    if (rc == 0) {
      walked = answer + "/";
      break;
    }
    // No answer at all says nothing about the path: ask no ancestor and remember nothing,
    // a later request asks again.
    if (isTransportFailure(rc)) {
      unanswered.insert(node);
      return -1;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  resolved = resolvedPaths_.emplace(key, walked).first->second;
  return 0;
}

int KXBDiskLocations::fetchMountPoints(const KXBEID& node, const KXBEnvCache::EnvValuesList& envs,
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

std::string KXBDiskLocations::resolveDiskPath(const KXBEID& node, const std::string& path,
                                          const KXBEnvCache::EnvValuesList& envs, std::set<KXBEID>& unanswered) {
  // The partitions first: a node that cannot list them is not asked about paths either.
  std::vector<std::string> points;
  if (fetchMountPoints(node, envs, unanswered, points) != 0 || points.empty()) return std::string();
  std::string resolved;
  if (resolve(node, path, unanswered, resolved) != 0) return std::string();
  return findPartition(resolved, points);
}

}  // namespace KXB
