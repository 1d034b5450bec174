#include "KXBMountPointChoice.h"

namespace KXB {

namespace {

bool isUnderMountPoint(const std::string& path, const std::string& mountPoint, char separator) {
  if (path.size() < mountPoint.size() || path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  if (!mountPoint.empty() && mountPoint.back() == separator) return true;
  return path.size() > mountPoint.size() && path[mountPoint.size()] == separator;
}

}  // namespace

std::string choosePartition(const std::string& path, const std::vector<std::string>& mountPoints) {
  const char separator = !path.empty() && path.front() == '/' ? '/' : '\\';
  const std::string* best = nullptr;
  for (const std::string& mountPoint : mountPoints) {
    if (!isUnderMountPoint(path, mountPoint, separator)) continue;
    if (!best || mountPoint.size() > best->size()) best = &mountPoint;
  }
  return best ? *best : std::string();
}

}  // namespace KXB
