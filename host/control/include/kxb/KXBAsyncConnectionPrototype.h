// KXBAsyncConnectionPrototype: a connection to a node that carries subscriptions to its
// events. After addSubscription, the connection calls the task handler's handle for every
// event message of that subscription name and abort once when the subscription breaks
// (the subscription then ends by itself). Deliveries run on the event loop of the access
// that opened the connection, one at a time.
//
// removeSubscription and close end deliveries: when they return, no delivery to the
// handler is running or will follow (unless called from inside one).
// Thread-safety: all members are thread-safe. Reference-counted.
#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBRefCounter.h"
#include "kxb/KXBTaskHandlerPrototype.h"

namespace KXB {

class KXBAsyncConnectionPrototype : public virtual KXBRefCounter {
 public:
  ~KXBAsyncConnectionPrototype() override = default;

  // 0 when subscribed; nonzero when refused (connection closed, the same handler subscribed
  // to the name already, the node does not serve events).
  virtual int addSubscription(const std::string& name, const KXBTaskHandlerSP& handler) = 0;
  // 0 when the subscription existed and is ended; -1 otherwise.
  virtual int removeSubscription(const std::string& name, const KXBTaskHandlerSP& handler) = 0;
  // Ends every subscription without abort calls; later addSubscription calls fail.
  virtual void close() = 0;
};

using KXBAsyncConnectionSP = boost::intrusive_ptr<KXBAsyncConnectionPrototype>;

// A connection callback; nothing in this system passes one.
class KXBConnectionHandlerPrototype : public virtual KXBRefCounter {
 public:
  ~KXBConnectionHandlerPrototype() override = default;
};
using KXBConnectionHandlerSP = boost::intrusive_ptr<KXBConnectionHandlerPrototype>;

}  // namespace KXB
