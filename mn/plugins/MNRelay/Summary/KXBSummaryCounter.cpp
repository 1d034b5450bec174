/*
 * Writes a counter's map into the message, entering a child element for a key and leaving it again
 * before the next.
 */
#include "KXBSummaryCounter.h"

#include "kxb/KXBMessageIterator.h"

namespace KXB {

namespace {
constexpr int kEntryElement = 1029;
constexpr int kKeyElement = 1026;
constexpr int kEntryCountElement = 1259;
}  // namespace

int KXBSummaryCounter::Writer::operator()(KXBMessageIterator& it, const KXBSummaryCounter& counter) const {
  for (const auto& [key, value] : counter.getCounts()) {
    // Without its child element a key is left out, and the remaining keys are still written.
    if (it.addChild(kEntryElement) != 0) continue;
    it.setStrTypeID("", counter.getCounterType());
    it.putValue(key, kKeyElement);
    it.putValueInt64(value, kEntryCountElement);
    it.leaveElement();
  }
  return 0;
}

}  // namespace KXB
