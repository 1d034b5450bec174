// KXBTaskHandlerPrototype: what a connection hands the messages of a subscription to.
// handle takes over each event message; abort tells that the subscription broke (the
// code says why and may be ignored). Calls come from the connection's delivery, one at a
// time for one subscription. Reference-counted: the connection holds a handle while
// subscribed.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBMessage;

class KXBTaskHandlerPrototype : public virtual KXBRefCounter {
 public:
  ~KXBTaskHandlerPrototype() override = default;

  // Takes over the message: the handler releases it.
  virtual void handle(KXBMessage* message) = 0;
  virtual void abort(int code) = 0;
  virtual void writeFinished() {}
  // Returns 1 and does nothing else.
  virtual int readFinished(char*, int, int*) { return 1; }
};

using KXBTaskHandlerSP = boost::intrusive_ptr<KXBTaskHandlerPrototype>;

}  // namespace KXB
