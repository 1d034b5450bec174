// KXBInfo: the progress-information record of operator reports: a text, a second text,
// a flag and named child records. A plain value.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace KXB {

struct KXBInfo {
  KXBInfo() = default;
  KXBInfo(std::string text, std::string detail, bool flag)
      : text(std::move(text)), detail(std::move(detail)), flag(flag) {}

  std::string text;
  std::string detail;
  bool flag = false;
  std::vector<std::pair<std::string, KXBInfo>> children;
};

}  // namespace KXB
