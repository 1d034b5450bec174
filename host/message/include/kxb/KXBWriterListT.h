// KXBWriterListT: writes a container as repeated item elements under the current
// element (a list has no element of its own), in the container's order: a vector by
// index, a set or map by key. The item writer (a KXBWriterIDT) adds one child per item.
// The first item whose write fails ends the list with 1; the items before it and the
// failing item's element (with what its writer put there) stay in the message. An empty
// container writes nothing. Otherwise 0.
//
// KXBWriterList and KXBWriterMap build the usual instances:
//   KXBWriterList<int, KXBGUIDWriter>(1010)
//   KXBWriterMap<>(1017, 1010, 1018)       // items 1017, each with key 1010 and value 1018
// KXBWriterPointerT writes through a (shared or intrusive) handle; a null handle gives -1.
#pragma once

#include <utility>

#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"
#include "kxb/KXBWriterIDT.h"
#include "kxb/KXBWriterSimple.h"

namespace KXB {

// One call of an item writer on one item; holds both by reference for that call.
template <class ItemWriter>
class KXBWriterListItemT {
 public:
  KXBWriterListItemT(KXBMessageIterator& it, const ItemWriter& itemWriter) : it_(it), itemWriter_(itemWriter) {}

  template <class Item>
  int operator()(const Item& item) const {
    return itemWriter_(it_, item);
  }

 private:
  KXBMessageIterator& it_;
  const ItemWriter& itemWriter_;
};

template <class ItemWriter>
class KXBWriterListT : public KXBWriterBase {
 public:
  explicit KXBWriterListT(const ItemWriter& itemWriter) : itemWriter_(itemWriter) {}

  template <class Container>
  int operator()(KXBMessageIterator& it, const Container& items) const {
    const KXBWriterListItemT<ItemWriter> writeItem(it, itemWriter_);
    for (const auto& item : items) {
      if (writeItem(item) != 0) return 1;
    }
    return 0;
  }

 private:
  ItemWriter itemWriter_;
};

// A map entry inside its item element: the key's element, then the value's.
template <class KeyWriter, class ValueWriter>
class KXBWriterPairItemT : public KXBWriterBase {
 public:
  KXBWriterPairItemT(const KeyWriter& keyWriter, const ValueWriter& valueWriter)
      : keyWriter_(keyWriter), valueWriter_(valueWriter) {}

  template <class Key, class Value>
  int operator()(KXBMessageIterator& it, const std::pair<Key, Value>& item) const {
    if (keyWriter_(it, item.first) != 0) return -1;
    if (valueWriter_(it, item.second) != 0) return -1;
    return 0;
  }

 private:
  KeyWriter keyWriter_;
  ValueWriter valueWriter_;
};

template <class IdT, class ItemWriter>
class KXBWriterList : public KXBWriterListT<KXBWriterIDT<IdT, ItemWriter>> {
 public:
  explicit KXBWriterList(const IdT& itemId, const ItemWriter& itemWriter = ItemWriter())
      : KXBWriterListT<KXBWriterIDT<IdT, ItemWriter>>(KXBWriterIDT<IdT, ItemWriter>(itemId, itemWriter)) {}
};

template <class IdT = int, class KeyWriter = KXBStringWriter, class ValueWriter = KXBStringWriter>
class KXBWriterMap
    : public KXBWriterListT<
          KXBWriterIDT<IdT, KXBWriterPairItemT<KXBWriterIDT<IdT, KeyWriter>, KXBWriterIDT<IdT, ValueWriter>>>> {
  using PairWriter = KXBWriterPairItemT<KXBWriterIDT<IdT, KeyWriter>, KXBWriterIDT<IdT, ValueWriter>>;

 public:
  KXBWriterMap(const IdT& itemId, const IdT& keyId, const IdT& valueId, const KeyWriter& keyWriter = KeyWriter(),
               const ValueWriter& valueWriter = ValueWriter())
      : KXBWriterListT<KXBWriterIDT<IdT, PairWriter>>(KXBWriterIDT<IdT, PairWriter>(
            itemId, PairWriter(KXBWriterIDT<IdT, KeyWriter>(keyId, keyWriter),
                               KXBWriterIDT<IdT, ValueWriter>(valueId, valueWriter)))) {}
};

template <class Writer>
class KXBWriterPointerT : public KXBWriterBase {
 public:
  explicit KXBWriterPointerT(const Writer& writer = Writer()) : writer_(writer) {}

  template <class Handle>
  int operator()(KXBMessageIterator& it, const Handle& handle) const {
    if (!handle) return -1;
    return writer_(it, *handle);
  }

 private:
  Writer writer_;
};

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
