#include "KXBPerfTreeCatchUp.h"

#include <utility>

namespace KXB {

void KXBPerfTreeCatchUp::attach(Tick tick) {
  std::lock_guard<std::mutex> lock(mutex_);
  tick_ = std::move(tick);
}

void KXBPerfTreeCatchUp::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  tick_ = nullptr;
}

void KXBPerfTreeCatchUp::catchUp(std::time_t now) const {
  // Held while the tick runs: the operator that attached it cannot go meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  if (tick_) tick_(now);
}

KXBPerfTreeCatchUp& KXBPerfTreeCatchUp::instance() {
  static KXBPerfTreeCatchUp catchUp;
  return catchUp;
}

}  // namespace KXB
