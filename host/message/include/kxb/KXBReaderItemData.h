// Item data readers: what KXBReaderListT does with each item element it stands on.
// - KXBReaderListDataT: appends to a sequence (vector, list) and reads into the new last
//   element; on failure the element is removed again.
// - KXBReaderSetDataT: reads a fresh value and inserts it into a set; an equal value
//   already present leaves the set as it was; nothing is inserted on failure.
// - KXBReaderPairItemT: reads a key element, then (only if that worked) a value element.
// - KXBReaderMapDataT: reads a pair and inserts it into a map; a key already present
//   keeps its first value.
// Each returns 0, or -1 on failure; the cursor ends where it started.
// KXBReaderListData, KXBReaderSetData and KXBReaderMapData make them from their readers.
#pragma once

#include <utility>

#include "kxb/KXBMessageIteratorDecl.h"

namespace KXB {

template <class ItemReader>
class KXBReaderListDataT {
 public:
  explicit KXBReaderListDataT(const ItemReader& itemReader = ItemReader()) : itemReader_(itemReader) {}

  template <class Sequence>
  int operator()(const KXBMessageIterator& it, Sequence& items) const {
    items.emplace_back();
    if (itemReader_(it, items.back()) != 0) {
      items.pop_back();
      return -1;
    }
    return 0;
  }

 private:
  ItemReader itemReader_;
};

template <class ItemReader>
KXBReaderListDataT<ItemReader> KXBReaderListData(const ItemReader& itemReader) {
  return KXBReaderListDataT<ItemReader>(itemReader);
}

template <class ItemReader>
class KXBReaderSetDataT {
 public:
  explicit KXBReaderSetDataT(const ItemReader& itemReader = ItemReader()) : itemReader_(itemReader) {}

  template <class Set>
  int operator()(const KXBMessageIterator& it, Set& items) const {
    typename Set::value_type item{};
    if (itemReader_(it, item) != 0) return -1;
    items.insert(std::move(item));
    return 0;
  }

 private:
  ItemReader itemReader_;
};

template <class ItemReader>
KXBReaderSetDataT<ItemReader> KXBReaderSetData(const ItemReader& itemReader) {
  return KXBReaderSetDataT<ItemReader>(itemReader);
}

// KeyReader and ValueReader are by-key readers (KXBReaderIDT).
template <class KeyReader, class ValueReader>
class KXBReaderPairItemT {
 public:
  KXBReaderPairItemT(const KeyReader& keyReader, const ValueReader& valueReader)
      : keyReader_(keyReader), valueReader_(valueReader) {}

  template <class Key, class Value>
  int operator()(const KXBMessageIterator& it, std::pair<Key, Value>& item) const {
    if (keyReader_(it, item.first) != 0) return -1;
    if (valueReader_(it, item.second) != 0) return -1;
    return 0;
  }

 private:
  KeyReader keyReader_;
  ValueReader valueReader_;
};

template <class KeyReader, class ValueReader>
class KXBReaderMapDataT {
 public:
  KXBReaderMapDataT(const KeyReader& keyReader, const ValueReader& valueReader) : pairReader_(keyReader, valueReader) {}

  template <class Map>
  int operator()(const KXBMessageIterator& it, Map& items) const {
    std::pair<typename Map::key_type, typename Map::mapped_type> item{};
    if (pairReader_(it, item) != 0) return -1;
    items.insert(std::move(item));
    return 0;
  }

 private:
  KXBReaderPairItemT<KeyReader, ValueReader> pairReader_;  // the key reader, then the value reader
};

// keyReader and valueReader are by-id readers (KXBReaderID).
template <class KeyReader, class ValueReader>
KXBReaderMapDataT<KeyReader, ValueReader> KXBReaderMapData(const KeyReader& keyReader, const ValueReader& valueReader) {
  return KXBReaderMapDataT<KeyReader, ValueReader>(keyReader, valueReader);
}

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
