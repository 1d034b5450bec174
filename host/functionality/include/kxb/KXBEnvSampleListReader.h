// KXBEnvSampleListReader: reads the samples of a node's answer (every element 2291, in
// order) for the typed agents of the nodes' sample managers. An element that is no sample
// fails the outcome with -1 and leaves the target as it was.
// The target must live until the agent's outcome (see KXBRequestModificatorAgent).
#pragma once

#include "kxb/KXBEnvSample.h"
#include "kxb/KXBMsgReader.h"

namespace KXB {

class KXBEnvSampleListReader : public KXBMsgReader {
 public:
  explicit KXBEnvSampleListReader(KXBEnvSampleList* out) : out_(out) {}
  int read(KXBMessageIterator& answer) override;

 private:
  KXBEnvSampleList* out_;  // null: the samples are checked and dropped
};

}  // namespace KXB
