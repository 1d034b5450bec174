// KXBReaderListT: reads repeated item elements into a container. A list has no element
// of its own: its items are the children with the item key of the element the reader is
// given (the current one). Items are read in document order by the item data reader
// (KXBReaderItemData.h) until one fails; the items read before a failure stay in the
// container, later ones are not read, and the result is the failing item's. No item at
// all gives 0 when optional (container untouched) and -1 when required.
//
// KXBReaderList, KXBReaderSet and KXBReaderMap build the usual instances:
//   KXBReaderSet<int, KXBGUIDReader>(1010, KXBReaderOptional)
//   KXBReaderMap<>(1017, KXBReaderOptional, 1010, KXBReaderRequired, 1018, KXBReaderRequired)
#pragma once

#include "kxb/Debug.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBReaderIDT.h"
#include "kxb/KXBReaderItemData.h"
#include "kxb/KXBReaderSimple.h"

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
    if (it.firstChild(itemId_) != 0) return optional ? 0 : -1;
    int result = 0;
    do {
      result = itemDataReader_(it, items);
    } while (result == 0 && it.nextSibling(itemId_) == 0);
    it.leaveElement();
    return result;
  }

 private:
  ItemDataReader itemDataReader_;
  IdT itemId_;

 public:
  bool optional;  // true when built with flags 0
};

// A sequence (std::vector, std::list) of items, each read by ItemReader at the item.
template <class IdT, class ItemReader>
class KXBReaderList : public KXBReaderListT<IdT, KXBReaderListDataT<ItemReader>> {
 public:
  KXBReaderList(const IdT& itemId, KXBReaderFlags flags, const ItemReader& itemReader = ItemReader())
      : KXBReaderListT<IdT, KXBReaderListDataT<ItemReader>>(itemId, flags, KXBReaderListDataT<ItemReader>(itemReader)) {}
};

// A std::set of items; repeated values collapse.
template <class IdT, class ItemReader>
class KXBReaderSet : public KXBReaderListT<IdT, KXBReaderSetDataT<ItemReader>> {
 public:
  KXBReaderSet(const IdT& itemId, KXBReaderFlags flags, const ItemReader& itemReader = ItemReader())
      : KXBReaderListT<IdT, KXBReaderSetDataT<ItemReader>>(itemId, flags, KXBReaderSetDataT<ItemReader>(itemReader)) {}
};

// A std::map: each item holds a key element and a value element; a repeated key keeps
// its first value.
template <class IdT = int, class KeyReader = KXBStringReader, class ValueReader = KXBStringReader>
class KXBReaderMap
    : public KXBReaderListT<IdT, KXBReaderMapDataT<KXBReaderIDT<IdT, KeyReader>, KXBReaderIDT<IdT, ValueReader>>> {
  using DataReader = KXBReaderMapDataT<KXBReaderIDT<IdT, KeyReader>, KXBReaderIDT<IdT, ValueReader>>;

 public:
  KXBReaderMap(const IdT& itemId, KXBReaderFlags listFlags, const IdT& keyId, KXBReaderFlags keyFlags,
               const IdT& valueId, KXBReaderFlags valueFlags, const KeyReader& keyReader = KeyReader(),
               const ValueReader& valueReader = ValueReader())
      : KXBReaderListT<IdT, DataReader>(itemId, listFlags,
                                        DataReader(KXBReaderIDT<IdT, KeyReader>(keyId, keyFlags, keyReader),
                                                   KXBReaderIDT<IdT, ValueReader>(valueId, valueFlags, valueReader))) {}
};

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
