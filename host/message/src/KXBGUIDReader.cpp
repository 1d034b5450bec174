/*
 * Carries a GUID as the current element's text; a failed text read and text that fromString
 * refuses both give -1.
 */
#include "kxb/KXBGUIDReader.h"

namespace KXB {

int KXBGUIDReader::operator()(const KXBMessageIterator& it, KXBGUIDBase& value) const {
  std::string text;
  if (it.getValue(text, 0) != 0) return -1;
  return value.fromString(text) ? 0 : -1;
}

int KXBGUIDWriter::operator()(KXBMessageIterator& it, const KXBGUIDBase& value) const {
  return it.putValue(value.toString(), 0);
}

}  // namespace KXB
