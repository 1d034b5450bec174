// Optional record fields as child elements by id: an absent child leaves the field
// unspecified, a present one must read as its value. Private to this library's record
// sources.
#pragma once

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB::detail {

// Wire is the type the message dictionary reads (a record field may be held wider or
// narrower, as time in a long and sizes in a long long). 0, or -1 when the child is there
// but not of its form (the field is then left unspecified).
template <class Wire, class T>
[[nodiscard]] int readOptionalElement(const KXBMessageIterator& it, int id, KXBOptionalProperty<T>& field) {
  field.specify(false);
  if (it.hasChild(id) != 0) return 0;
  Wire value{};
  if (it.getObj(value, id) != 0) return -1;
  field = static_cast<T>(value);
  return 0;
}

// Written only when specified; 0 or the writer's failure.
template <class Wire, class T>
[[nodiscard]] int writeOptionalElement(KXBMessageIterator& it, int id, const KXBOptionalProperty<T>& field) {
  if (!field.isSpecified()) return 0;
  return it.putObj(static_cast<Wire>(field.get()), id);
}

}  // namespace KXB::detail
