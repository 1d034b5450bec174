// KXBEventBus: the own node's event source. Host components publish event messages under
// a subscription name; every connection opened on the bus (KXBAccessPrototype::connect
// for the own node) delivers them to its subscribers. local() is the process's bus.
//
// Lifetime: connections leave the bus when closed or destroyed; the bus never owns them.
// local() is never destroyed. Thread-safety: all members are thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBEventConnection.h"

namespace KXB {

class KXBEventBus {
 public:
  KXBEventBus();
  ~KXBEventBus();
  KXBEventBus(const KXBEventBus&) = delete;
  KXBEventBus& operator=(const KXBEventBus&) = delete;

  static KXBEventBus& local();

  // A new connection whose deliveries run on loop.
  boost::intrusive_ptr<KXBEventConnection> connect(KXBEventLoopPrototype& loop);
  // Hands a copy of message to every subscription to name.
  void publish(const std::string& name, const KXBMessage& message);
  // Ends every subscription of every connection with abort(code): the source broke.
  void breakSubscriptions(int code);

 private:
  class BusConnection;
  void leave(BusConnection* connection);

  std::mutex mutex_;
  std::vector<BusConnection*> connections_;  // guarded by mutex_; not owned
};

}  // namespace KXB
