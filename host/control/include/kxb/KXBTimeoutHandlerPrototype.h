// KXBTimeoutHandlerPrototype: a timer run by an event loop (KXBEventLoopPrototype). The
// loop calls timeoutEvent once nextTime has come (by the host's clock, kxb/Clock.h), and
// then every interval seconds unless once is set.
//
// The fields are the owner's to set before the handler is added to a loop; while it is
// added, only the loop changes nextTime (under its own lock). Reference-counted: the loop
// holds a handle while the timer is added, so a timer outlives its registration.
#pragma once

#include <ctime>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBTimeoutHandlerPrototype : public virtual KXBRefCounter {
 public:
  // once true, start, interval and the host integer 0.
  KXBTimeoutHandlerPrototype() = default;
  // Stores the values unchanged; the first expiry is left to set().
  KXBTimeoutHandlerPrototype(unsigned interval, long startTime, int hostValue, bool once)
      : once(once), startTime(startTime), interval(interval), hostValue(hostValue) {}
  ~KXBTimeoutHandlerPrototype() override;

  // Called by the loop when the timer is due: the current time (seconds since the epoch)
  // and the interval.
  virtual void timeoutEvent(long now, unsigned interval) = 0;

  // Stores the interval. A non-zero start makes start and first expiry that time (due at
  // once when it is now); 0 makes the first expiry now plus the interval.
  void set(long interval, long start);

  bool once = true;        // true: called once, then dropped by the loop
  std::time_t nextTime = 0;  // when the timer is due next (seconds since the epoch)
  long startTime = 0;      // the start given to set
  unsigned interval = 0;   // period in seconds
  int hostValue = 0;       // left 0 by this system; the loop does not read it
};

using KXBTimeoutHandlerSP = boost::intrusive_ptr<KXBTimeoutHandlerPrototype>;

// The host's clock in whole seconds since the epoch (what timers compare with).
std::time_t clockSeconds() noexcept;

}  // namespace KXB
