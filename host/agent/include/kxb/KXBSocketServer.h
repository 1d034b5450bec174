// Serves clients of a listening socket, one thread per connection: the connection's thread runs
// the handler, which reads frames and answers them until the client leaves. Local clients are few
// and requests short, so a blocking thread per client is both the simplest and the fastest road.
//
// Since every connection holds a thread, at most maxConnections are served at once. A client
// beyond that is refused on the accept thread (the refusal handler may send it one short answer)
// and its connection closed at once; serving goes on, and a new client is accepted again once a
// connection has ended. Idle connections count: there is no idle time-out, since a client may
// keep its connection for many requests, so clients close when done. A client that dies frees its
// slots with it (the kernel closes its end).
//
// Lifetime: a connection's descriptor is closed by its own thread as soon as the handler returns;
// the channel object stays until the connection is reaped, so a late shutdown() from another
// thread finds it closed and never reaches a reused descriptor.
// Thread-safety: start, stopAccepting and closeConnections are called by the owner's thread.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "kxb/KXBFrameChannel.h"
#include "kxb/KXBUnixListener.h"

namespace KXB {

class KXBSocketServer {
 public:
  // Runs on the connection's own thread; the connection closes when it returns. It must return
  // once receive() reports the channel shut down.
  using ConnectionHandler =
      std::function<void(const std::shared_ptr<KXBFrameChannel>&, const ucred& peer)>;

  // Runs on the accept thread for a client over the limit, just before its connection is closed.
  // A send there is bounded by kRefusalSendTimeoutMs, so a refusal never stalls the server.
  using RefusalHandler = std::function<void(KXBFrameChannel&, const ucred& peer)>;

  static constexpr std::size_t kDefaultMaxConnections = 256;

  // REQUIRES: listener outlives the server; maxConnections >= 1. Without a refusal handler a
  // client over the limit is closed without an answer.
  KXBSocketServer(KXBUnixListener& listener, ConnectionHandler handler,
                  std::size_t maxConnections = kDefaultMaxConnections, RefusalHandler refuse = {});
  // Stops accepting and closes every connection.
  ~KXBSocketServer();
  KXBSocketServer(const KXBSocketServer&) = delete;
  KXBSocketServer& operator=(const KXBSocketServer&) = delete;

  void start();
  // No new clients; connected ones go on being served.
  void stopAccepting();
  // Stops reading every live connection, lets their threads write what they hold for up to
  // kCloseGraceMs, then shuts them down and waits for their threads.
  void closeConnections();

  // Send timeout of every connection: a client that takes nothing for this long is dropped.
  static constexpr int kSendTimeoutMs = 10000;
  static constexpr int kCloseGraceMs = 500;
  static constexpr int kRefusalSendTimeoutMs = 100;

 private:
  struct Connection {
    std::shared_ptr<KXBFrameChannel> channel;
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void acceptLoop();
  // Starts the connection's thread unless the limit is reached. True when the channel was taken
  // (or dropped for want of a thread); false when the client is over the limit.
  bool admit(std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer);
  void reapFinished();  // REQUIRES: connectionsMutex_ held

  KXBUnixListener& listener_;
  const ConnectionHandler handler_;
  const std::size_t maxConnections_;
  const RefusalHandler refuse_;
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::condition_variable connectionEnded_;  // a connection's finished flag was set
  std::list<Connection> connections_;  // guarded by connectionsMutex_
};

}  // namespace KXB
