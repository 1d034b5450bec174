// KXBMsgReader: reads the answer of a raw request to another node (KXBRequestAgent::
// endCommandWithAnswer). The host calls read once with an iterator on the answer element,
// on the thread that then delivers the outcome, before handleOk; a non-zero result makes
// the outcome handleError with that code instead, so a caller never takes an unread
// answer for done. The request owns the reader and deletes it after the outcome.
#pragma once

namespace KXB {

class KXBMessageIterator;

class KXBMsgReader {
 public:
  KXBMsgReader() = default;
  KXBMsgReader(const KXBMsgReader&) = delete;
  KXBMsgReader& operator=(const KXBMsgReader&) = delete;
  virtual ~KXBMsgReader() = default;

  // 0 when the answer was read.
  virtual int read(KXBMessageIterator& answer) = 0;
};

}  // namespace KXB
