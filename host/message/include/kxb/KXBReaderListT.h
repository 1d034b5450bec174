// KXBReaderListT: reads repeated item elements into a container. A list has no element
// of its own: its items are the children with the item key of the element the reader is
// given (the current one). Items are read in document order by the item data reader
// (KXBReaderItemData.h) until one fails; the items read before a failure stay in the
// container, later ones are not read, and the result is the failing item's. No item at
// all gives 0 when optional (container untouched) and -1 when required.
//
// The makers at the end build the usual instances:
//   KXBReaderSet(KXBGUID::Reader(), 1010, KXBReaderOptional)
//   KXBReaderMap(1017, KXBReaderOptional, KXBStringReader(), 1010, KXBStringReader(), 1018, KXBReaderRequired)
#pragma once

#include <set>

#include "kxb/Debug.h"
#include "kxb/KXBElementId.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBReaderIDT.h"
#include "kxb/KXBReaderItemData.h"
#include "kxb/KXBReaderSimple.h"
#include "kxb/KXBValueTraits.h"

namespace KXB {

template <class IdT, class ItemDataReader>
class KXBReaderListT {
 public:
  // REQUIRES: itemId is not the empty key.
  KXBReaderListT(const IdT& itemId, KXBReaderFlags flags, const ItemDataReader& itemDataReader = ItemDataReader())
      : itemDataReader_(itemDataReader), itemId_(itemId), optional(flags == KXBReaderOptional) {}

  template <class Container>
  int operator()(const KXBMessageIterator& it, Container& items) const {
    if (!KXB_CHECK(KXB_MESSAGE_COMPONENT, !isIdEmpty(itemId_))) return -1;
    if (it.firstChild(itemId_) != 0) {
      if (optional) return 0;
      it.noteUnreadableChild(itemId_);
      return -1;
    }
    int result = 0;
    const unsigned failuresBefore = it.readFailureCount();
    do {
      result = itemDataReader_(it, items);
    } while (result == 0 && it.nextSibling(itemId_) == 0);
    if (result != 0 && it.readFailureCount() == failuresBefore) it.noteUnreadable();  // the failing item
    it.leaveElement();
    return result;
  }

 private:
  ItemDataReader itemDataReader_;
  IdT itemId_;

 public:
  bool optional;  // true when built with flags 0
};

// ---- makers ----------------------------------------------------------------------------
// Each deduces the id type from the item id (int, or std::string for a name).

// Items read by an item data reader (KXBReaderItemData.h).
template <class ItemDataReader, class Id>
KXBReaderListT<KXBElementId<Id>, ItemDataReader> KXBReaderListEx(const ItemDataReader& itemDataReader,
                                                                 const Id& itemId, KXBReaderFlags flags) {
  return KXBReaderListT<KXBElementId<Id>, ItemDataReader>(itemId, flags, itemDataReader);
}

// A sequence (std::vector, std::list) of items, each read by reader at the item.
template <class Reader, class Id>
auto KXBReaderList(const Reader& reader, const Id& itemId, KXBReaderFlags flags) {
  return KXBReaderListEx(KXBReaderListData(reader), itemId, flags);
}

// A std::set of items; repeated values collapse.
template <class Reader, class Id>
auto KXBReaderSet(const Reader& reader, const Id& itemId, KXBReaderFlags flags) {
  return KXBReaderListEx(KXBReaderSetData(reader), itemId, flags);
}

// The set reader of that set's element type, read with its reader_type; the set itself
// only names the type.
template <class T, class Compare, class Allocator, class Id>
auto KXBReaderData(const std::set<T, Compare, Allocator>&, const Id& itemId, KXBReaderFlags flags) {
  return KXBReaderSet(typename KXBValueTraits<T>::reader_type(), itemId, flags);
}

// A std::map: each item holds a key element and a value element, read by the by-id
// readers keyReader and valueReader (KXBReaderID); a repeated key keeps its first value.
template <class Id, class KeyReader, class ValueReader>
auto KXBReaderMap(const Id& itemId, KXBReaderFlags flags, const KeyReader& keyReader, const ValueReader& valueReader) {
  return KXBReaderListEx(KXBReaderMapData(keyReader, valueReader), itemId, flags);
}

// The same from plain readers: the key element is always required, the value element
// as valueFlags say.
//   KXBReaderMap(1017, KXBReaderOptional, KXBStringReader(), 1010, KXBStringReader(), 1018, KXBReaderRequired)
template <class Id, class KeyReader, class KeyId, class ValueReader, class ValueId>
auto KXBReaderMap(const Id& itemId, KXBReaderFlags flags, const KeyReader& keyReader, const KeyId& keyId,
                  const ValueReader& valueReader, const ValueId& valueId, KXBReaderFlags valueFlags) {
  return KXBReaderMap(itemId, flags, KXBReaderID(keyReader, keyId, KXBReaderRequired),
                      KXBReaderID(valueReader, valueId, valueFlags));
}

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
