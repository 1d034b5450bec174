// KXBPrivateMariaDb: a MariaDB server of our own, kept entirely in one state folder:
// its data (data/), temporary files (tmp/), its Unix socket (sock), pid file and error
// log. It listens on no network port (--skip-networking); whoever can open the folder
// (mode 0700) can reach it. The account is the operating-system user running us, authenticated by the
// socket's peer credentials: there is no password anywhere.
//
// start() installs the data folder on first use (mariadb-install-db), starts mariadbd
// and waits until it answers. stop() asks the server in the folder to shut down and
// waits until it has. How long the server lives is the object's Lifetime:
//   - Detached: the server outlives this process (for a tool that starts it with one
//     command and stops it with another, such as the test run's fixture). A server
//     already running in the folder is reused.
//   - BoundToThread: the server is our child and ends when the thread that called
//     start() ends, and so with the process however it ends (kill -9 included). A
//     server already running in the folder (left by an earlier process) is stopped and
//     one of ours started, so that it too is bound. For the host, whose supervisor
//     thread starts, watches (serverEnded) and stops it.
// Not thread-safe: start, stop and serverEnded from one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class KXBPrivateMariaDb {
 public:
  enum class Lifetime { Detached, BoundToThread };

  // How long the server may take to answer after its start, or to end once asked to stop.
  static constexpr std::chrono::seconds kServerDeadline{60};

  // serverOptions: extra mariadbd options (e.g. relaxed flushing for tests).
  explicit KXBPrivateMariaDb(std::filesystem::path stateDir, std::vector<std::string> serverOptions = {},
                             Lifetime lifetime = Lifetime::Detached);
  KXBPrivateMariaDb(const KXBPrivateMariaDb&) = delete;
  KXBPrivateMariaDb& operator=(const KXBPrivateMariaDb&) = delete;

  // Throws std::runtime_error with the reason (and the tail of the error log).
  void start();
  // Does nothing when no server runs in the folder. Throws std::runtime_error when
  // the server does not stop within kServerDeadline.
  void stop();
  // BoundToThread: true once the server this object started has ended (it is then
  // reaped; *status gets its wait status). False while it runs or when none was started.
  bool serverEnded(int* status = nullptr);
  // The server this object started and has not seen end; 0 when none.
  pid_t serverPid() const noexcept { return serverPid_; }
  // True when a server answers on the folder's socket.
  bool isRunning() const;

  // Settings that reach this server as the current user; database as given.
  KXBRdbmsSettings settings(const std::string& database = {}) const;

  std::filesystem::path socketPath() const { return stateDir_ / "sock"; }

 private:
  void install();
  int pidFromFile() const;
  std::string tmpdirOption() const;

  std::filesystem::path stateDir_;
  std::vector<std::string> serverOptions_;
  Lifetime lifetime_;
  pid_t serverPid_ = 0;
};

}  // namespace KXB
