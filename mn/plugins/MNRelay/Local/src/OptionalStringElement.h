// Optional string fields of the virtual server request's parts, read and written as child
// elements by id. Private to this library's record sources.
#pragma once

#include <string>

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOptionalProperty.h"

namespace MN::detail {

using OptionalString = KXB::KXBOptionalProperty<std::string>;

// Specified exactly when the element reads; a malformed value (bad Base64) counts as not
// given, like an absent element.
inline void readOptional(const KXB::KXBMessageIterator& it, int id, OptionalString& field) {
  field.specify(it.getValue(field.get(), id) == 0);
}
inline void readOptionalBase64(const KXB::KXBMessageIterator& it, int id, OptionalString& field) {
  field.specify(it.getValueBase64(field.get(), id) == 0);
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
