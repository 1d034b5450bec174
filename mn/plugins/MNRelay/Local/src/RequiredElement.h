// Required child values of the virtual server request and its parts. Private to this
// library's record sources.
#pragma once

#include "kxb/KXBMessageIterator.h"

namespace MN::detail {

// Runs read (0 or a failure). When it fails because the child is not there, the child is
// noted on the message as the element that failed: the value readers note only a child that
// is there and does not read, and the 400 answer should name what was missing, not its parent.
template <class Key, class Read>
[[nodiscard]] int readRequired(const KXB::KXBMessageIterator& it, const Key& key, Read&& read) {
  if (read() == 0) return 0;
  if (it.hasChild(key) != 0) it.noteUnreadableChild(key);
  return -1;
}

}  // namespace MN::detail
