/*
 * Hands out column handles of a record by index or by the address of a value member, and clears
 * the assigned marks of its values.
 */
#include "sqbind/ASRecord.h"

#include "sqbind/AException.h"

ASAttribute ASRecord::Attr(std::size_t i) const {
  if (i >= Size()) throw AException("sqbind: column " + std::to_string(i) + " is not in " + Domain().Table());
  return ASAttribute(*this, i);
}

ASAttribute ASRecord::Attr(const ASValue& member) const {
  // Compares addresses, not contents, so an equal copy of a column is refused.
  for (std::size_t i = 0; i < Size(); ++i)
    if (&Value(i) == &member) return ASAttribute(*this, i);
  throw AException("sqbind: the value is not a column of this " + Domain().Table() + " record");
}

void ASRecord::ClearAssigned() {
  for (std::size_t i = 0; i < Size(); ++i) Value(i).ClearAssigned();
}
