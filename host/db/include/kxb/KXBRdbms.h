// KXBRdbms: the host's database connection, an ASSession of the binding (through a
// virtual base, so that classes of the host may add interfaces beside it). Made and
// recycled by KXBRdbmsPool; reached through KXBRdbmsTran's operator-> and operator*.
// Thread-safety: as ASSession, one thread at a time.
#pragma once

#include <cstdint>

#include "kxb/KXBRdbmsSettings.h"
#include "sqbind/ASSession.h"

namespace KXB {

class KXBRdbms : public virtual ASSession {
 public:
  explicit KXBRdbms(const KXBRdbmsSettings& settings, std::uint64_t generation)
      : ASSession(settings), generation_(generation) {}

  // The pool configuration this connection was made for.
  std::uint64_t generation() const noexcept { return generation_; }

 private:
  std::uint64_t generation_;
};

}  // namespace KXB
