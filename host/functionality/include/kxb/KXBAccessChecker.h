// KXBAccessChecker: whether the client of a request holds a right on an object of the
// objects tree. Rights live in the table ObjectRight and are read through the view
// vSecurity, where a right granted on an object also holds for everything below it.
//
// Who a client is: the user id of its socket peer (the host reads it from the kernel,
// the client cannot choose it). Its security id in the rights table is "uid:" followed by
// the uid in decimal ("uid:1000"). The user the host itself runs as (its effective uid)
// holds every right without a row, so a freshly started host can be administered by
// whoever started it. A request without a known client holds no right at all.
//
// A checker is a small value made per request; the database is read on each check, so a
// grant or revocation takes effect with the next request. Thread-safety: a checker is
// used by one thread; separate checkers may check concurrently.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "kxb/KXBGUID.h"

namespace KXB {

class KXBAccessChecker {
 public:
  // The checker of a client known by its socket peer's uid; std::nullopt for a request
  // that has no known client (every check is refused).
  static KXBAccessChecker getClientContext(std::optional<uid_t> peerUid);

  // 0 when the client holds the right on the object (granted on it or on an ancestor),
  // 1 when it does not. Runs in the calling thread's open transaction if it has one.
  // Throws AException when the database fails: a failed lookup is not a refusal.
  int accessCheck(const KXBGUIDBase& object, int right) const;

  // The security id of a peer uid in the rights table.
  static std::string securityIdOf(uid_t uid);

  // Empty for a checker without a known client.
  const std::string& securityId() const noexcept { return securityId_; }

 private:
  KXBAccessChecker(std::string securityId, bool holdsEveryRight)
      : securityId_(std::move(securityId)), holdsEveryRight_(holdsEveryRight) {}

  std::string securityId_;  // "uid:N"; empty: no known client
  bool holdsEveryRight_;    // the client runs as the host's own user
};

}  // namespace KXB
