// Helpers the store and the effective-policy walk share: the order of an object's
// assignments and the text of an optional column. Internal to the library.
#pragma once

#include <string>

#include "schema/policies/PolicyAssignment.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASVStr.h"

namespace KXB {

// Rows without an ordinal (made with the policy) first, then by ordinal; rows of one
// ordinal in the order they were written.
inline void orderAssignments(ASCursor& cursor, const PolicyAssignment& row) {
  cursor.Filter().OrderBy(row.Attr(row.ordinal)).OrderBy(row.Attr(row.seq));
}

// An optional string's text, or the empty text; a NULL column reads as "".
inline std::string textOf(const ASVStr& column) { return column.IsNull() ? std::string() : column.Get(); }

}  // namespace KXB
