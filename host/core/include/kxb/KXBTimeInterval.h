// KXBTimeInterval: a span of time in whole seconds since the epoch, [start, end), with an
// integer the producer may use to tag it (the history levels leave it 0). Plain value.
#pragma once

#include <ctime>

namespace KXB {

struct KXBTimeInterval {
  KXBTimeInterval(std::time_t start, std::time_t end, int tag) noexcept : start(start), end(end), tag(tag) {}

  std::time_t start;
  std::time_t end;  // exclusive
  int tag;
};

}  // namespace KXB
