/*
 * Reads an answer's samples into a local list and moves it to out_, if set, only when the read
 * succeeds.
 */
#include "kxb/KXBEnvSampleListReader.h"

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"

namespace KXB {

int KXBEnvSampleListReader::read(KXBMessageIterator& answer) {
  KXBEnvSampleList samples;
  if (answer.getObject(samples, KXBReaderList(KXBEnvSample::Reader(), KXBEnvSample::kElement, KXBReaderOptional)) != 0)
    return -1;
  if (out_) *out_ = std::move(samples);
  return 0;
}

}  // namespace KXB
