// assignVStr: writes an optional text field into a text column value. A field that was
// never given becomes NULL, whatever text the holder happens to carry, so a row written
// from a record keeps "not given" apart from "given as empty".
#pragma once

#include <string>

#include "kxb/KXBOptionalProperty.h"
#include "sqbind/ASVStr.h"

namespace KXB {

// Specified: the column takes the holder's text (an empty text stays an empty, non-NULL
// value). Unspecified: the column becomes NULL. Either way the column is marked
// assigned, so an Update writes it.
void assignVStr(ASVStr& column, const KXBOptionalProperty<std::string>& value);

}  // namespace KXB
