// The partition a path lies on: of a node's mount points, the longest one the path lies
// under. The separator is '/' for a path that begins with '/', else '\'. A mount point
// matches when the path begins with it and either it ends with the separator or the
// path's next character is the separator (so "/data" holds "/data/x", not "/datax" and
// not "/data" itself); an empty mount point never ends with the separator. Of equally
// long matches the one listed first wins. A path under no mount point lies on none: the
// result is empty, and its amount is counted nowhere rather than on an arbitrary one.
#pragma once

#include <string>
#include <vector>

namespace KXB {

// The mount point path lies under, or the empty string.
std::string choosePartition(const std::string& path, const std::vector<std::string>& mountPoints);

}  // namespace KXB
