// scalarPair: one entry of a command table or an error table as operators write them in
// arrays, closed by a terminator entry (empty name / {0, ""}). The entry converts to the
// map's element type, so a whole array, terminator included, goes into the map with
// insertTable. insert keeps the first entry of a key: an array that names a key twice
// yields the first.
#pragma once

#include <cstddef>

namespace KXB {

template <class Map>
struct scalarPair {
  typename Map::key_type first;
  typename Map::mapped_type second;

  operator typename Map::value_type() const { return typename Map::value_type(first, second); }
};

template <class Map, std::size_t N>
void insertTable(Map& table, const scalarPair<Map> (&entries)[N]) {
  for (const scalarPair<Map>& entry : entries) table.insert(entry);
}

// Builds a table from an array; for error tables kept as statics of an operator.
template <class Map, std::size_t N>
Map makeTable(const scalarPair<Map> (&entries)[N]) {
  Map table;
  insertTable(table, entries);
  return table;
}

}  // namespace KXB
