// KXBReaderIDT: reads a value from the child element with a given key, through an inner
// reader that works at the current element. A missing child gives 0 when the reader is
// optional (the value untouched) and -1 when required; otherwise the inner reader's
// result. The cursor ends where it started. A failure is noted on the message
// (KXBMessage::readFailure) for the answer to name. KXBReaderID makes one.
// Values: copyable, no state beyond their fields; one thread at a time per iterator.
#pragma once

#include "kxb/Debug.h"
#include "kxb/KXBElementId.h"
#include "kxb/KXBMessageIteratorDecl.h"

namespace KXB {

template <class IdT, class Reader>
class KXBReaderIDT {
 public:
  // REQUIRES: id is not the empty key (a failed check, and every read gives -1).
  KXBReaderIDT(const IdT& id, KXBReaderFlags flags, const Reader& reader = Reader())
      : reader_(reader), id_(id), optional(flags == KXBReaderOptional) {}

  template <class T>
  int operator()(const KXBMessageIterator& it, T& value) const {
    if (!KXB_CHECK(KXB_MESSAGE_COMPONENT, !isIdEmpty(id_))) return -1;
    if (it.seek(id_) != 0) {
      if (optional) return 0;
      it.noteUnreadableChild(id_);
      return -1;
    }
    const unsigned failuresBefore = it.readFailureCount();
    const int result = reader_(it, value);
    // A deeper reader that failed has named its own element, which says more.
    if (result != 0 && it.readFailureCount() == failuresBefore) it.noteUnreadable();
    it.leaveElement();
    return result;
  }

  const IdT& getID() const noexcept { return id_; }

 private:
  Reader reader_;  // copy of the inner reader
  IdT id_;

 public:
  bool optional;  // true when built with flags 0
};

// The reader run in the child with that id: KXBReaderID(KXBStringReader(), 1010, KXBReaderRequired).
template <class Reader, class Id>
KXBReaderIDT<KXBElementId<Id>, Reader> KXBReaderID(const Reader& reader, const Id& id, KXBReaderFlags flags) {
  return KXBReaderIDT<KXBElementId<Id>, Reader>(id, flags, reader);
}

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
