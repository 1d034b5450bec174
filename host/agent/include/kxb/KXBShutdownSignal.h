// Turns SIGTERM and SIGINT into a wake-up of the thread that waits for shutdown.
//
// The handlers only write a byte to a pipe (async-signal-safe); the waiting thread does the real
// work outside signal context. Signals are not blocked, so child processes (the private database,
// external programs) start with the default signal mask. SIGPIPE is ignored process-wide: a client
// that vanishes must cost a failed write, never the host.
//
// One per process: constructing a second one is a programming error (std::logic_error).
#pragma once

namespace KXB {

class KXBShutdownSignal {
 public:
  KXBShutdownSignal();   // installs the handlers
  ~KXBShutdownSignal();  // restores the default handlers
  KXBShutdownSignal(const KXBShutdownSignal&) = delete;
  KXBShutdownSignal& operator=(const KXBShutdownSignal&) = delete;

  // Blocks until SIGTERM or SIGINT arrived (or one had arrived since construction); returns it.
  int wait();
};

}  // namespace KXB
