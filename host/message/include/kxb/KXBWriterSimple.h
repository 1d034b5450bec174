// KXBWriterSimple: writes a value into the current element through one value member of
// the iterator (putValue, putValueBase64, putValueInt, ...), called with the empty id.
// No type information of its own (KXBWriterBase's defaults).
#pragma once

#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

template <class T, auto Put>
struct KXBWriterSimple : KXBWriterBase {
  int operator()(KXBMessageIterator& it, const T& value) const { return (it.*Put)(value, 0); }
};

using KXBStringWriter =
    KXBWriterSimple<std::string, static_cast<int (KXBMessageIterator::*)(const std::string&, int)>(
                                     &KXBMessageIterator::putValue)>;
using KXBBase64Writer =
    KXBWriterSimple<std::string, static_cast<int (KXBMessageIterator::*)(const std::string&, int)>(
                                     &KXBMessageIterator::putValueBase64)>;
using KXBInt32Writer =
    KXBWriterSimple<std::int32_t, static_cast<int (KXBMessageIterator::*)(std::int32_t, int)>(
                                      &KXBMessageIterator::putValueInt)>;
using KXBInt64Writer =
    KXBWriterSimple<std::int64_t, static_cast<int (KXBMessageIterator::*)(std::int64_t, int)>(
                                      &KXBMessageIterator::putValueInt64)>;
using KXBBoolWriter = KXBWriterSimple<bool, static_cast<int (KXBMessageIterator::*)(bool, int)>(
                                                &KXBMessageIterator::putValueBool)>;

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
