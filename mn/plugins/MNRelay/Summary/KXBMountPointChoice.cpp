#include "KXBMountPointChoice.h"

namespace KXB {

namespace {

bool isUnderMountPoint(const std::string& path, const std::string& mountPoint, char separator) {
  if (path.size() < mountPoint.size() || path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  if (!mountPoint.empty() && mountPoint.back() == separator) return true;
  return path.size() > mountPoint.size() && path[mountPoint.size()] == separator;
}

// Whether a ranks above b: a match above every non-match, the longer of two matches, the
// byte-wise greater of two non-matches. Strict, so the earliest of equals stays chosen.
bool mountPointOrder(const std::string& a, bool aMatches, const std::string& b, bool bMatches) {
  if (aMatches != bMatches) return aMatches;
  if (aMatches) return a.size() > b.size();
  return a.compare(b) > 0;
}

}  // namespace

std::string findPartition(const std::string& path, const std::vector<std::string>& mountPoints) {
  const char separator = !path.empty() && path.front() == '/' ? '/' : '\\';
  const std::string* best = nullptr;
  bool bestMatches = false;
  for (const std::string& mountPoint : mountPoints) {
    const bool matches = isUnderMountPoint(path, mountPoint, separator);
    if (!best || mountPointOrder(mountPoint, matches, *best, bestMatches)) {
      best = &mountPoint;
      bestMatches = matches;
    }
  }
  return best ? *best : std::string();
}

}  // namespace KXB
