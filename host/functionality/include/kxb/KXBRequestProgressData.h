// KXBRequestProgressData: one progress report of a running request.
#pragma once

#include <string>

namespace KXB {

struct KXBRequestProgressData {
  int percent = 0;   // 0-100
  std::string text;  // what the request is doing
};

}  // namespace KXB
