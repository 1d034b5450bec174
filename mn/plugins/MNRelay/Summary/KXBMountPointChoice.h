// The partition a path lies on: of a node's mount points, the longest one the path lies
// under. The separator is '/' for a path that begins with '/', else '\'. A mount point
// matches when the path begins with it and either it ends with the separator or the
// path's next character is the separator (so "/data" holds "/data/x", not "/datax" and
// not "/data" itself); an empty mount point never ends with the separator. Of equally
// long matches the one listed first wins. A path under no mount point is counted on the
// node's byte-wise greatest mount point ("E:\img/" with "C:\" and "D:\" gives "D:\"), so
// its amount stays in the summary: an empty result would drop it.
#pragma once

#include <string>
#include <vector>

namespace KXB {

// The mount point path is counted under; empty only when mountPoints is.
std::string findPartition(const std::string& path, const std::vector<std::string>& mountPoints);

}  // namespace KXB
