// The read steps every loader repeats: the projection of the columns it uses, the fetch
// of one row in a transaction of its own (joining the caller's when there is one), never
// committed since it only reads, and the split of a long list of keys into statements of
// a bounded number of parameters. A database failure is reported to onRdbmsError and
// reads as -1, the same as a missing row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "sqbind/AException.h"
#include "sqbind/ASComparison.h"
#include "sqbind/ASCursor.h"

namespace KXB::SampleLoaders {

// The attributes of the record's columns first..last of each range (inclusive).
template <class Row>
std::vector<ASAttribute> columns(const Row& row, std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  std::vector<ASAttribute> attributes;
  for (const auto& [first, last] : ranges)
    for (std::size_t i = first; i <= last; ++i) attributes.push_back(row.Attr(i));
  return attributes;
}

// Runs read(tran) in a transaction of the loader's own: its result, or -1 when the
// database fails.
template <class Read>
int readInTransaction(Read read) {
  try {
    KXBRdbmsTran tran;
    return read(tran);
  } catch (const AException& e) {
    onRdbmsError(e);
    return -1;
  }
}

// Runs read(tran), which has no result of its own, in a transaction of the loader's own:
// false when the database failed.
template <class Read>
bool readPart(Read read) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
           read(tran);
           return 0;
         }) == 0;
}

// Fetches the first row where holds into the record the projection names. 0 when a row came.
inline int fetchOne(const ASComparison& where, const std::vector<ASAttribute>& projection) {
  return readInTransaction([&](const KXBRdbmsTran& tran) {
    ASCursor cursor(*tran);
    cursor.Filter().Project(projection).Where(where);
    return cursor.Fetch() ? 0 : -1;
  });
}

// Keys per statement of a read over many samples: a long list of templates is read a
// chunk of ids per statement, each table once per chunk, not once per template.
inline constexpr std::size_t kKeysPerStatement = 500;

// Calls read(chunk) for every slice of at most kKeysPerStatement keys, in order.
template <class Key, class Read>
void forEachChunk(const std::vector<Key>& keys, Read read) {
  for (std::size_t at = 0; at < keys.size(); at += kKeysPerStatement) {
    const auto end = keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), at + kKeysPerStatement));
    read(std::vector<Key>(keys.begin() + static_cast<std::ptrdiff_t>(at), end));
  }
}

// The keys of a set, in order: the keys of a read that follows from another.
inline std::vector<int> distinct(const std::set<int>& keys) { return std::vector<int>(keys.begin(), keys.end()); }

}  // namespace KXB::SampleLoaders
