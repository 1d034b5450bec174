// KXBClientFaultLog: what the host logs of clients' faults, so that no client can grow the
// log by a line per frame or per connection. A client's run of malformed frames is a warning
// when it starts and a notice with how many and for how long when it ends (a well-formed
// request of that client, or its last connection closing); the frames between are traced.
// Connections turned away over the limit are one such run for the whole host, ended by the
// next connection admitted.
//
// A client is its process (pid and uid): a client that opens connection after connection
// keeps one run while any of them is open.
//
// Thread-safe: connections' threads and the accept thread call it at once.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "kxb/KXBFailureStreaks.h"

namespace KXB {

class KXBClientFaultLog {
 public:
  // A connection of peer was admitted / has ended. Every opened() is followed by one closed().
  void opened(const ucred& peer);
  void closed(const ucred& peer);

  // peer sent a frame that is no request (reason says why).
  void malformed(const ucred& peer, const std::string& reason);
  // peer sent a well-formed request.
  void wellFormed(const ucred& peer);

  // peer was turned away, limit connections being served.
  void refused(const ucred& peer, std::size_t limit);

 private:
  static std::string clientOf(const ucred& peer);
  void endMalformed(const std::string& client);

  KXBFailureStreaks malformed_;  // keyed by clientOf
  KXBFailureStreaks refused_;    // one key
  std::mutex mutex_;
  std::map<std::string, int> connections_;  // guarded by mutex_; open connections by clientOf
};

}  // namespace KXB
