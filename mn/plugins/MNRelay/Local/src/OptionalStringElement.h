// Optional string fields of the virtual server request's parts, read and written as child
// elements by id. Private to this library's record sources.
#pragma once

#include <string>

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOptionalProperty.h"

namespace MN::detail {

using OptionalString = KXB::KXBOptionalProperty<std::string>;

// Specified exactly when the element is there.
inline void readOptional(const KXB::KXBMessageIterator& it, int id, OptionalString& field) {
  field.specify(it.getValue(field.get(), id) == 0);
}
// An absent element is not given (0, unspecified); an element whose text is not Base64 is
// given wrong: -1, unspecified, and the last-error text names the element. Taking it for
// "not given" would store a request without the text its sender wrote.
[[nodiscard]] inline int readOptionalBase64(const KXB::KXBMessageIterator& it, int id, OptionalString& field) {
  field.specify(false);
  if (it.hasChild(id) != 0) return 0;
  if (it.getValueBase64(field.get(), id) != 0) return -1;
  field.specify(true);
  return 0;
}

// Written only when specified.
inline void writeOptional(KXB::KXBMessageIterator& it, int id, const OptionalString& field) {
  if (field.isSpecified()) it.putValue(field.get(), id);
}
inline void writeOptionalBase64(KXB::KXBMessageIterator& it, int id, const OptionalString& field) {
  if (field.isSpecified()) it.putValueBase64(field.get(), id);
}

// An unspecified source never clears the target.
inline void mergeOptional(OptionalString& target, const OptionalString& source) {
  if (source.isSpecified()) target = source;
}

}  // namespace MN::detail
