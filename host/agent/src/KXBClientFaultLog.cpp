/*
 * Keeps client faults from flooding the log: the first of a streak is logged as a warning, repeats
 * only at trace level, and a notice sums the streak up when it ends. Malformed frames form one
 * streak per client, refusals a single one for the whole host.
 */
#include "kxb/KXBClientFaultLog.h"

#include "kxb/Log2.h"

namespace KXB {

namespace {

// The one key all refusals share, whichever client is refused.
constexpr char kOverTheLimit[] = "over the limit";

}  // namespace

// Also the key of the maps, so connections of one process under one uid count as the same client.
std::string KXBClientFaultLog::clientOf(const ucred& peer) {
  return "client pid " + std::to_string(peer.pid) + " uid " + std::to_string(peer.uid);
}

void KXBClientFaultLog::opened(const ucred& peer) {
  {
    std::lock_guard lock(mutex_);
    ++connections_[clientOf(peer)];
  }
  // Any admitted connection ends the refusal streak, not just one from a client refused earlier.
  if (const auto streak = refused_.ended(kOverTheLimit))
    KXB_LOG2("kxbagent").put(Log2::Notice, "connections are admitted again; refused over the limit %s",
                             streak->describe().c_str());
}

void KXBClientFaultLog::closed(const ucred& peer) {
  const std::string client = clientOf(peer);
  {
    std::lock_guard lock(mutex_);
    const auto at = connections_.find(client);
    // With two connections open, the first close counts down to 1 and returns; the second reaches
    // 0, drops the entry and ends the client's streak.
    if (at == connections_.end() || --at->second > 0) return;
    connections_.erase(at);
  }
  endMalformed(client);
}

void KXBClientFaultLog::malformed(const ucred& peer, const std::string& reason) {
  const std::string client = clientOf(peer);
  const bool first = malformed_.failed(client);
  KXB_LOG2("kxbagent").put(first ? Log2::Warning : Log2::Trace, "%s: %s%s", client.c_str(), reason.c_str(),
                           first ? " (its further malformed frames are counted until it sends a request or leaves)" : "");
}

void KXBClientFaultLog::wellFormed(const ucred& peer) {
  // Runs for each well-formed request, so the key is built only while some client has a streak.
  if (malformed_.anyFailing()) endMalformed(clientOf(peer));
}

void KXBClientFaultLog::endMalformed(const std::string& client) {
  if (const auto streak = malformed_.ended(client))
    KXB_LOG2("kxbagent").put(Log2::Notice, "%s: malformed frames %s", client.c_str(), streak->describe().c_str());
}

void KXBClientFaultLog::refused(const ucred& peer, std::size_t limit) {
  const bool first = refused_.failed(kOverTheLimit);
  KXB_LOG2("kxbagent").put(first ? Log2::Warning : Log2::Trace,
                           "%s: refused, %zu connections already served%s", clientOf(peer).c_str(), limit,
                           first ? " (further refusals are counted until a connection is admitted)" : "");
}

}  // namespace KXB
