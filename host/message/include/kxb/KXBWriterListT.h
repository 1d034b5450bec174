// KXBWriterListT: writes a container as repeated item elements under the current
// element (a list has no element of its own), in the container's order: a vector by
// index, a set or map by key. The item writer (a KXBWriterIDT) adds one child per item.
// The first item whose write fails ends the list with 1; the items before it and the
// failing item's element (with what its writer put there) stay in the message. An empty
// container writes nothing. Otherwise 0.
//
// The makers at the end build the usual instances:
//   KXBWriterList(KXBGUID::Writer(), 1010)
//   KXBWriterMap(1017, KXBStringWriter(), 1010, KXBStringWriter(), 1018)  // items 1017: key 1010, value 1018
// KXBWriterPointerT writes through a (shared or intrusive) handle; a null handle gives -1.
#pragma once

#include <list>
#include <set>
#include <utility>
#include <vector>

#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBValueTraits.h"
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

// keyWriter and valueWriter are by-id writers (KXBWriterID).
template <class KeyWriter, class ValueWriter>
KXBWriterPairItemT<KeyWriter, ValueWriter> KXBWriterPairItem(const KeyWriter& keyWriter,
                                                             const ValueWriter& valueWriter) {
  return KXBWriterPairItemT<KeyWriter, ValueWriter>(keyWriter, valueWriter);
}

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

// ---- makers ----------------------------------------------------------------------------
// Each deduces the id type from the item id (int, or std::string for a name).

// The list writer of a by-id item writer (KXBWriterID).
template <class ItemWriter>
KXBWriterListT<ItemWriter> KXBWriterList(const ItemWriter& itemWriter) {
  return KXBWriterListT<ItemWriter>(itemWriter);
}

// Each item written by writer in its own child with the item id.
template <class Writer, class Id>
auto KXBWriterList(const Writer& writer, const Id& itemId) {
  return KXBWriterList(KXBWriterID(writer, itemId));
}

// A std::map: one item per entry, holding the key's element then the value's, written by
// the by-id writers keyWriter and valueWriter.
template <class Id, class KeyWriter, class ValueWriter>
auto KXBWriterMap(const Id& itemId, const KeyWriter& keyWriter, const ValueWriter& valueWriter) {
  return KXBWriterList(KXBWriterPairItem(keyWriter, valueWriter), itemId);
}

// The same from plain writers:
//   KXBWriterMap(1017, KXBStringWriter(), 1010, KXBStringWriter(), 1018)
template <class Id, class KeyWriter, class KeyId, class ValueWriter, class ValueId>
auto KXBWriterMap(const Id& itemId, const KeyWriter& keyWriter, const KeyId& keyId, const ValueWriter& valueWriter,
                  const ValueId& valueId) {
  return KXBWriterMap(itemId, KXBWriterID(keyWriter, keyId), KXBWriterID(valueWriter, valueId));
}

// The default writer for a value: the by-id writer of its writer_type. For a container
// (std::vector, std::list, std::set) the id is the item id and the result the list writer
// of the element type's writer_type. The value itself only names the type.
template <class T, class Id>
auto KXBWriterData(const T&, const Id& id) {
  return KXBWriterID(typename KXBValueTraits<T>::writer_type(), id);
}
template <class T, class Allocator, class Id>
auto KXBWriterData(const std::vector<T, Allocator>&, const Id& itemId) {
  return KXBWriterList(typename KXBValueTraits<T>::writer_type(), itemId);
}
template <class T, class Allocator, class Id>
auto KXBWriterData(const std::list<T, Allocator>&, const Id& itemId) {
  return KXBWriterList(typename KXBValueTraits<T>::writer_type(), itemId);
}
template <class T, class Compare, class Allocator, class Id>
auto KXBWriterData(const std::set<T, Compare, Allocator>&, const Id& itemId) {
  return KXBWriterList(typename KXBValueTraits<T>::writer_type(), itemId);
}

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
