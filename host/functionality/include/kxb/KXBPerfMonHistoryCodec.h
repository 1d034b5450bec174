// The message form of a performance monitor's history answer, written by a monitor (and
// by tests that stand in for one) and read by KXBPerfMonAgent:
//   <history><sample><eid>…</eid><start>…</start><end>…</end><v>…</v>×14</sample>…</history>
// under the answer element; times in seconds since the epoch, values as decimal text.
#pragma once

#include "kxb/KXBPerfMonBase.h"

namespace KXB {

class KXBMessageIterator;

// Adds the history element under answer (the cursor stays). 0, or nonzero when an
// element could not be written.
int writePerfMonHistory(KXBMessageIterator& answer, const KXBPerfMonBase::HistoricalValues& values);
// Reads the history element under answer into values (replacing what they held). 0; -1
// when it is missing or a sample does not read or holds a value that is not finite (values
// are then left empty; the thread's error message says which sample). A sample
// repeated for one id keeps the first.
int readPerfMonHistory(const KXBMessageIterator& answer, KXBPerfMonBase::HistoricalValues& values);

}  // namespace KXB
