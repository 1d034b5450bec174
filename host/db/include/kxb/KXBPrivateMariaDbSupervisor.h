// KXBPrivateMariaDbSupervisor: keeps the host's private MariaDB server running for as
// long as the supervisor runs, and no longer.
//
// start() runs a thread of its own that starts the server (KXBPrivateMariaDb,
// BoundToThread: the server ends when that thread or the process ends, kill -9
// included), watches it, and when it ends unasked starts it again after a delay that
// doubles with every failure in a row (kFirstDelay up to kMaxDelay; back to kFirstDelay
// once a server has run kStableRun). Each end and restart is logged at level 3. While
// the server is away, connecting fails at once (AException), so requests get an error
// answer instead of waiting. stop() stops the server and the thread.
//
// Thread-safety: start and stop from one thread (the host's main thread); the server is
// touched only by the supervising thread. The delays run on the steady clock: they pace
// a real process, and no test waits for them to pass exactly.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "kxb/KXBPrivateMariaDb.h"

namespace KXB {

class KXBPrivateMariaDbSupervisor {
 public:
  static constexpr std::chrono::milliseconds kFirstDelay{500};
  static constexpr std::chrono::milliseconds kMaxDelay{30000};
  static constexpr std::chrono::seconds kStableRun{60};

  explicit KXBPrivateMariaDbSupervisor(std::filesystem::path stateDir);
  // Stops whatever still runs.
  ~KXBPrivateMariaDbSupervisor();
  KXBPrivateMariaDbSupervisor(const KXBPrivateMariaDbSupervisor&) = delete;
  KXBPrivateMariaDbSupervisor& operator=(const KXBPrivateMariaDbSupervisor&) = delete;

  // Returns once the server answers. Throws std::runtime_error when the first start
  // fails (nothing keeps running then).
  void start();
  // Stops the server and waits for it; logs a server that would not stop. Idempotent.
  void stop() noexcept;

  // Settings that reach the server; database as given.
  KXBRdbmsSettings settings(const std::string& database = {}) const { return server_.settings(database); }

  // The pid of the running server (0 while there is none), for logs and tests.
  pid_t serverPid() const noexcept { return serverPid_; }

 private:
  void run(std::exception_ptr& firstStartError, bool& firstStartDone);
  // Waits up to delay; true when stop() asked the thread to end meanwhile.
  bool stopRequestedWithin(std::chrono::steady_clock::duration delay);
  // Starts the server again after it ended, with the back-off; false when stopped first.
  bool restart(std::chrono::steady_clock::duration& delay);

  KXBPrivateMariaDb server_;
  std::atomic<pid_t> serverPid_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace KXB
