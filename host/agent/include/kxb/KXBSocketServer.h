// Serves clients of a listening socket, one thread per connection: the connection's thread runs
// the handler, which reads frames and answers them until the client leaves. Local clients are few
// and requests short, so a blocking thread per client is both the simplest and the fastest road.
//
// Lifetime: channels are shared with the handler (and whatever it hands them to, e.g. reply sinks
// on operator threads), so a late answer never writes to a closed or reused descriptor.
// Thread-safety: start, stopAccepting and closeConnections are called by the owner's thread.
#pragma once

#include <sys/socket.h>

#include <atomic>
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

  // REQUIRES: listener outlives the server.
  KXBSocketServer(KXBUnixListener& listener, ConnectionHandler handler);
  // Stops accepting and closes every connection.
  ~KXBSocketServer();
  KXBSocketServer(const KXBSocketServer&) = delete;
  KXBSocketServer& operator=(const KXBSocketServer&) = delete;

  void start();
  // No new clients; connected ones go on being served.
  void stopAccepting();
  // Shuts every live connection down and waits for their threads.
  void closeConnections();

  // Send timeout of every connection: a client that stops reading must not hold an operator's
  // worker thread for longer than this.
  static constexpr int kSendTimeoutMs = 10000;

 private:
  struct Connection {
    std::shared_ptr<KXBFrameChannel> channel;
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void acceptLoop();
  void reapFinished();  // REQUIRES: connectionsMutex_ held

  KXBUnixListener& listener_;
  const ConnectionHandler handler_;
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::list<Connection> connections_;  // guarded by connectionsMutex_
};

}  // namespace KXB
