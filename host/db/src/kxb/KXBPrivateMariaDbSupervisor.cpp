/*
 * Keeps a private database server running from a thread of its own and starts it again when it
 * ends. start() launches the thread and waits for the outcome of the first start; run() then polls
 * the server until a stop is requested, and restart() retries with growing delays. The mutex
 * guards the stop flag and the first-start flag, and one condition variable wakes both the waiting
 * starter and the sleeping thread.
 */
#include "kxb/KXBPrivateMariaDbSupervisor.h"

#include <sys/wait.h>

#include <algorithm>
#include <exception>
#include <string>

#include "kxb/Log2.h"

namespace KXB {

namespace {

// How often the thread looks whether the server still runs: a request arriving after the
// server died finds no server either way; this only bounds how soon the restart begins.
constexpr std::chrono::milliseconds kWatchInterval{100};

std::string describeEnd(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

long long millisecondsOf(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

KXBPrivateMariaDbSupervisor::KXBPrivateMariaDbSupervisor(std::filesystem::path stateDir)
    : server_(std::move(stateDir), {}, KXBPrivateMariaDb::Lifetime::BoundToThread) {}

KXBPrivateMariaDbSupervisor::~KXBPrivateMariaDbSupervisor() { stop(); }

void KXBPrivateMariaDbSupervisor::start() {
  if (thread_.joinable()) return;
  std::exception_ptr error;
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  // The server is started on the supervising thread, not here: it is bound to the
  // thread that starts it, and that thread must live as long as the server.
  thread_ = std::thread([this, &error, &done] { run(error, done); });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The thread writes to this function's locals error and done, so returning before done is set
    // would leave it with dangling references.
    wake_.wait(lock, [&done] { return done; });
  }
  if (error) {
    // After a failed first start the thread returns by itself; joining it lets a later start() try
    // again.
    thread_.join();
    std::rethrow_exception(error);
  }
}

void KXBPrivateMariaDbSupervisor::stop() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that a waiter cannot test the flag, miss the notification and then
    // sleep on.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool KXBPrivateMariaDbSupervisor::stopRequestedWithin(std::chrono::steady_clock::duration delay) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns true at once if the stop was already requested, and false only after the full delay,
  // so it doubles as an interruptible sleep.
  return wake_.wait_for(lock, delay, [this] { return stopping_; });
}

void KXBPrivateMariaDbSupervisor::run(std::exception_ptr& firstStartError, bool& firstStartDone) {
  try {
    server_.start();
    serverPid_ = server_.serverPid();
  } catch (...) {
    // An exception leaving a thread would end the process; this one is handed over for start() to
    // rethrow.
    firstStartError = std::current_exception();
  }
  // Read before the flag is set, because firstStartError lives on the starter's stack.
  const bool started = !firstStartError;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    firstStartDone = true;  // the starter's variables may be gone after this
  }
  wake_.notify_all();
  if (!started) return;

  std::chrono::steady_clock::duration delay = kFirstDelay;
  auto upSince = std::chrono::steady_clock::now();
  while (!stopRequestedWithin(kWatchInterval)) {
    int status = 0;
    const pid_t pid = serverPid_;
    if (!server_.serverEnded(&status)) continue;
    serverPid_ = 0;
    // A server that ran for at least kStableRun earns the short delay again; one that keeps dying
    // sooner goes on with the grown delay.
    if (std::chrono::steady_clock::now() - upSince >= kStableRun) delay = kFirstDelay;
    KXB_LOG2("kxbdb").put(Log2::Warning, "the private database server (pid %d) ended (%s); starting it again in %lld ms",
                          static_cast<int>(pid), describeEnd(status).c_str(), millisecondsOf(delay));
    if (!restart(delay)) break;
    upSince = std::chrono::steady_clock::now();
  }
  try {
    // Also reached when the stop came during a restart delay; with no server running this returns
    // without doing anything.
    server_.stop();
  } catch (const std::exception& e) {
    KXB_LOG2("kxbdb").put(Log2::Error, "private database: %s", e.what());
  }
  serverPid_ = 0;
}

bool KXBPrivateMariaDbSupervisor::restart(std::chrono::steady_clock::duration& delay) {
  for (;;) {
    if (stopRequestedWithin(delay)) return false;
    // Doubled before the attempt, so the waits run d, 2d, 4d up to kMaxDelay, and the failure
    // message below names the wait that really comes next.
    delay = std::min<std::chrono::steady_clock::duration>(delay * 2, kMaxDelay);
    try {
      server_.start();
      serverPid_ = server_.serverPid();
      KXB_LOG2("kxbdb").put(Log2::Warning, "the private database server runs again (pid %d)",
                            static_cast<int>(serverPid_));
      return true;
    } catch (const std::exception& e) {
      KXB_LOG2("kxbdb").put(Log2::Warning, "the private database server did not start again: %s; next try in %lld ms",
                            e.what(), millisecondsOf(delay));
    }
  }
}

}  // namespace KXB
