// KXBGUIDReader, KXBGUIDWriter: the element reader and writer of identifiers (KXBGUID,
// KXBEID): the element's text is the identifier's text form (KXBGUIDBase::toString).
// They are KXBGUID's (and KXBEID's) default reader and writer (KXBValueTraits).
#pragma once

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

struct KXBGUIDReader {
  // 0, or -1 (value unchanged) when the element has no text in the identifier's form.
  int operator()(const KXBMessageIterator& it, KXBGUIDBase& value) const;
};

struct KXBGUIDWriter : KXBWriterBase {
  int operator()(KXBMessageIterator& it, const KXBGUIDBase& value) const;
};

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
