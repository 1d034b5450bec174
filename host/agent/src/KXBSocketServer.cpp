#include "kxb/KXBSocketServer.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

namespace KXB {

KXBSocketServer::KXBSocketServer(KXBUnixListener& listener, ConnectionHandler handler,
                                 std::size_t maxConnections, RefusalHandler refuse)
    : listener_(listener),
      handler_(std::move(handler)),
      maxConnections_(maxConnections),
      refuse_(std::move(refuse)) {}

KXBSocketServer::~KXBSocketServer() {
  stopAccepting();
  closeConnections();
}

void KXBSocketServer::start() { acceptThread_ = std::thread([this] { acceptLoop(); }); }

void KXBSocketServer::stopAccepting() {
  listener_.stop();
  if (acceptThread_.joinable()) acceptThread_.join();
}

void KXBSocketServer::closeConnections() {
  std::list<Connection> closing;
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    closing.swap(connections_);
  }
  // Reading stops first, so answers already in hand still go out to clients that read them;
  // a client that does not is cut off after the grace.
  for (Connection& connection : closing) connection.channel->shutdownReading();
  const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseGraceMs);
  {
    std::unique_lock<std::mutex> lock(connectionsMutex_);
    connectionEnded_.wait_until(lock, graceEnd, [&] {
      for (const Connection& connection : closing)
        if (!connection.finished.load(std::memory_order_acquire)) return false;
      return true;
    });
  }
  for (Connection& connection : closing) connection.channel->shutdown();
  for (Connection& connection : closing) connection.thread.join();
}

void KXBSocketServer::acceptLoop() {
  for (;;) {
    ucred peer{};
    const int fd = listener_.accept(peer);
    if (fd < 0) return;
    auto channel = std::make_shared<KXBFrameChannel>(fd);
    if (admit(channel, peer)) continue;
    // Over the limit. The answer fits an empty socket buffer, so the short bound only matters for
    // a peer that is already gone; the descriptor closes with the channel right after.
    channel->setSendTimeoutMs(kRefusalSendTimeoutMs);
    if (refuse_) refuse_(*channel, peer);
    channel->shutdown();
  }
}

bool KXBSocketServer::admit(std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  reapFinished();
  if (connections_.size() >= maxConnections_) return false;
  channel->setSendTimeoutMs(kSendTimeoutMs);
  Connection& connection = connections_.emplace_back();
  connection.channel = std::move(channel);
  try {
    connection.thread = std::thread([this, &connection, peer] {
      handler_(connection.channel, peer);
      // Closed now, not when the connection is reaped at the next accept.
      connection.channel->close();
      std::lock_guard<std::mutex> lock(connectionsMutex_);
      connection.finished.store(true, std::memory_order_release);
      connectionEnded_.notify_all();
    });
  } catch (const std::system_error&) {
    // Out of threads (clients may open connections faster than they end): this client is
    // turned away, its descriptor closing with the channel, and the host goes on serving.
    connections_.pop_back();
  }
  return true;
}

void KXBSocketServer::reapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->finished.load(std::memory_order_acquire)) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace KXB
