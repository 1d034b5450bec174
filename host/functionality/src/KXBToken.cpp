#include "kxb/KXBToken.h"

#include <unistd.h>

namespace KXB {

namespace {
thread_local KXBToken current;
}  // namespace

KXBToken KXBToken::getCurrent() { return current; }

KXBToken KXBToken::setCurrent(const KXBToken& token) {
  KXBToken previous = current;
  current = token;
  return previous;
}

KXBToken KXBToken::getAgentToken() {
  // A user SID of this host: the uid's four bytes, most significant first.
  const auto uid = static_cast<std::uint32_t>(::getuid());
  return KXBToken(KXBSID({static_cast<std::uint8_t>(uid >> 24), static_cast<std::uint8_t>(uid >> 16),
                          static_cast<std::uint8_t>(uid >> 8), static_cast<std::uint8_t>(uid)}));
}

}  // namespace KXB
