// Conversions between the framework's identifiers and the database's Guid. The Guid's
// bytes 0-7 are the first half and 8-15 the second, each in the machine's byte order:
// converting there and back gives the identifier unchanged.
#pragma once

#include <vector>

#include "kxb/KXBGUID.h"
#include "sqbind/Guid.h"

namespace KXB {

inline Guid guidToRDBMSGuid(const KXBGUIDBase& id) noexcept {
  std::uint64_t first = 0, second = 0;
  id.getData(first, second);
  return Guid(first, second);
}

inline KXBGUID rdbmsGuidToGuid(const Guid& guid) noexcept {
  std::uint64_t first = 0, second = 0;
  std::memcpy(&first, guid.Raw(), 8);
  std::memcpy(&second, guid.Raw() + 8, 8);
  return KXBGUID(first, second);
}

// A list of ids as column values, in the same order (for IN lists).
template <class Ids>
std::vector<Guid> guidsToRDBMSGuids(const Ids& ids) {
  std::vector<Guid> guids;
  guids.reserve(ids.size());
  for (const auto& id : ids) guids.push_back(guidToRDBMSGuid(id));
  return guids;
}

}  // namespace KXB
