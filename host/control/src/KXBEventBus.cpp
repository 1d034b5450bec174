/*
 * Hands each published message, or a break code, to every connection on the bus, in the order they
 * connected. The list holds plain pointers and owns nothing: a connection takes itself off when it
 * closes or is destroyed, under the same mutex that publishing holds.
 */
#include "kxb/KXBEventBus.h"

#include <algorithm>

namespace KXB {

class KXBEventBus::BusConnection : public KXBEventConnection {
 public:
  BusConnection(KXBEventBus& bus, KXBEventLoopPrototype& loop) : KXBEventConnection(loop), bus_(bus) {}
  // After onClose the pointer is already off the list; leave() then erases nothing.
  ~BusConnection() override { bus_.leave(this); }

 protected:
  void onClose() override { bus_.leave(this); }

 private:
  KXBEventBus& bus_;
};

KXBEventBus::KXBEventBus() = default;
KXBEventBus::~KXBEventBus() = default;

KXBEventBus& KXBEventBus::local() {
  static KXBEventBus* bus = new KXBEventBus;  // never destroyed: connections may outlive statics
  return *bus;
}

boost::intrusive_ptr<KXBEventConnection> KXBEventBus::connect(KXBEventLoopPrototype& loop) {
  auto* connection = new BusConnection(*this, loop);
  // Declared before the lock: if push_back throws, the mutex is released first, and the
  // destructor's leave() can take it.
  boost::intrusive_ptr<KXBEventConnection> handle(connection);
  std::lock_guard lock(mutex_);
  connections_.push_back(connection);
  return handle;
}

void KXBEventBus::leave(BusConnection* connection) {
  std::lock_guard lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
}

void KXBEventBus::publish(const std::string& name, const KXBMessage& message) {
  // Under the bus lock: a connection cannot finish leaving (and be destroyed) meanwhile.
  std::lock_guard lock(mutex_);
  for (BusConnection* connection : connections_) connection->deliver(name, message);
}

void KXBEventBus::breakSubscriptions(int code) {
  std::lock_guard lock(mutex_);
  for (BusConnection* connection : connections_) connection->breakAll(code);
}

}  // namespace KXB
