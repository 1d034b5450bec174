// Conversions between the framework's identifiers and the database's Guid. The Guid's
// bytes 0-7 are the first half and 8-15 the second, each in the machine's byte order:
// converting there and back gives the identifier unchanged.
#pragma once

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

}  // namespace KXB
