// KXBReaderSimple: reads a value of the current element through one value member of the
// iterator (getValue, getValueBase64, getValueInt, ...), called with the empty id.
#pragma once

#include "kxb/KXBMessageIteratorDecl.h"

namespace KXB {

template <class T, int (KXBMessageIterator::*Get)(T&, int) const>
struct KXBReaderSimple {
  int operator()(const KXBMessageIterator& it, T& value) const { return (it.*Get)(value, 0); }
};

using KXBStringReader = KXBReaderSimple<std::string, &KXBMessageIterator::getValue>;
using KXBBase64Reader = KXBReaderSimple<std::string, &KXBMessageIterator::getValueBase64>;
using KXBInt32Reader = KXBReaderSimple<std::int32_t, &KXBMessageIterator::getValueInt>;
using KXBInt64Reader = KXBReaderSimple<std::int64_t, &KXBMessageIterator::getValueInt64>;
using KXBBoolReader = KXBReaderSimple<bool, &KXBMessageIterator::getValueBool>;

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
