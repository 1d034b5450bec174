// MN::VirtualServerRequestOwner: who asked for a virtual server. Travels as an element
// of the request (by name "owner"), its fields as children keyed by element id.
// A plain value: copyable, no locking; one thread at a time uses a given value.
#pragma once

#include <string>

#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {
class KXBMessageIterator;
}

namespace MN {

struct VirtualServerRequestOwner {
  static constexpr int kLoginElement = 1026;
  static constexpr int kFullNameElement = 1099;
  static constexpr int kContactElement = 1911;

  std::string login;                                  // element 1026; required on the wire
  KXB::KXBOptionalProperty<std::string> fullName;     // element 1099
  KXB::KXBOptionalProperty<std::string> contact;      // element 1911

  // Reads the fields from the children of the current element: 0, or -1 when 1026 is
  // missing or unreadable. The optional fields are specified exactly when they read.
  struct Reader {
    int operator()(const KXB::KXBMessageIterator& it, VirtualServerRequestOwner& owner) const;
  };
  // Writes 1026, then 1099 and 1911 when specified, as children of the current element.
  struct Writer : KXB::KXBWriterBase {
    static const char* getStrNSID() noexcept;
    static const char* getStrTypeID() noexcept;  // "ownerType"
    int operator()(KXB::KXBMessageIterator& it, const VirtualServerRequestOwner& owner) const;
  };

  // Takes other's login when it is not empty and other's optional fields when they are
  // specified; an empty or unspecified field of other never clears this one's.
  VirtualServerRequestOwner& merge(const VirtualServerRequestOwner& other);
};

}  // namespace MN
