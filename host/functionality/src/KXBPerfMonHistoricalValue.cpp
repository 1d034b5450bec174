/*
 * Reads one value of a sample; an index of kValues or more yields 0 instead of a read past the
 * array.
 */
#include "kxb/KXBPerfMonHistoricalValue.h"

#include "kxb/Debug.h"

namespace KXB {

double KXBPerfMonHistoricalValue::get(std::size_t index) const {
  if (!KXB_CHECK("kxbfunctionality", index < kValues)) return 0;
  return values[index];
}

}  // namespace KXB
