// KXBDiskLocations: on which partition of its node an environment's disk lies, for the
// disk counter. It remembers, for the life of the summary operator, each node's mount
// points (after the first answer) and each (node, path)'s resolution (answered or not), so
// a repeated summary asks the nodes only about what it has not seen.
//
// A node is asked only while the host lists it as running (status 6). A node whose disk
// list cannot be had, or that gives no answer (time-out, cancel, unreachable, broken) to a
// path question, is not remembered, so a later request asks again, but within one request
// it is asked nothing more: the caller keeps the request's unanswered nodes.
//
// Thread-safety: shared by every request of the operator; the caches have one lock, which
// is never held while a node is asked (two requests may then ask the same thing at once;
// both answers are the same, and the first stored stays).
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KXBNodeDiskQuestions.h"
#include "kxb/KXBEnvCache.h"

namespace KXB {

class KXBDiskLocations {
 public:
  explicit KXBDiskLocations(KXBNodeDiskQuestions& questions) : questions_(questions) {}
  KXBDiskLocations(const KXBDiskLocations&) = delete;
  KXBDiskLocations& operator=(const KXBDiskLocations&) = delete;

  // The mount point of node's partition that path lies on; empty when the node's
  // partitions cannot be had, it has none, it gives no answer about the path, or none
  // holds the path. unanswered: the nodes that failed to answer in this request (read and
  // added to).
  std::string resolveDiskPath(const KXBEID& node, const std::string& path, const KXBEnvCache::EnvValuesList& envs,
                          std::set<KXBEID>& unanswered);

  // The path a directory tree walk asks next: the path without its last component ("/a/b"
  // and "/a/b/" give "/a"), "/" for a path right below the root, and empty for "/" or a
  // path without '/'.
  static std::string parentOf(const std::string& path);

 private:
  // 0 with the path (with "/" appended) as the node resolves it or its nearest ancestor
  // it can, the path itself when none can be resolved; -1 when the node is in unanswered
  // or gives no answer (then added to it, and nothing is remembered).
  int resolve(const KXBEID& node, const std::string& path, std::set<KXBEID>& unanswered, std::string& resolved);
  // 0 with the node's mount points (remembered), else -1.
  int fetchMountPoints(const KXBEID& node, const KXBEnvCache::EnvValuesList& envs, std::set<KXBEID>& unanswered,
                    std::vector<std::string>& points);

  KXBNodeDiskQuestions& questions_;  // outlives this object (both belong to the operator)
  std::mutex mutex_;                 // guards the two maps
  std::map<KXBEID, std::vector<std::string>> mountPoints_;
  std::map<std::pair<KXBEID, std::string>, std::string> resolvedPaths_;
};

}  // namespace KXB
