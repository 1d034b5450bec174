/*
 * Turns SIGTERM and SIGINT into a value that an ordinary thread can wait for. The handler writes
 * the signal number to a pipe and wait() blocks reading it, so a signal arriving before wait() is
 * kept. The pipe is process-wide, hence one instance at a time.
 */
#include "kxb/KXBShutdownSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace KXB {

namespace {

int wakePipe[2] = {-1, -1};  // [0] read by wait(), [1] written by the handler

extern "C" void onShutdownSignal(int signalNumber) {
  // write() may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

KXBShutdownSignal::KXBShutdownSignal() {
  if (wakePipe[0] >= 0) throw std::logic_error("KXBShutdownSignal constructed twice");
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("cannot create the shutdown pipe");
  // Only the write end must never block inside the handler; wait() reads blocking.
  ::fcntl(wakePipe[0], F_SETFL, 0);
  // Handlers are installed only once the pipe exists, as they write to it at once.
  setHandler(SIGTERM, onShutdownSignal);
  setHandler(SIGINT, onShutdownSignal);
  // Writing to a closed socket or pipe now fails with EPIPE instead of ending the process.
  setHandler(SIGPIPE, SIG_IGN);
}

KXBShutdownSignal::~KXBShutdownSignal() {
  // Default handling returns before the pipe closes, so a late signal does not write to a closed
  // or reused descriptor.
  setHandler(SIGTERM, SIG_DFL);
  setHandler(SIGINT, SIG_DFL);
  ::close(wakePipe[0]);
  ::close(wakePipe[1]);
  wakePipe[0] = wakePipe[1] = -1;
}

int KXBShutdownSignal::wait() {
  unsigned char byte = 0;
  while (::read(wakePipe[0], &byte, 1) != 1) {
    if (errno != EINTR) return 0;
  }
  return byte;
}

}  // namespace KXB
