// KXBPrivateMariaDb: a MariaDB server of our own, kept entirely in one state folder:
// its data (data/), its Unix socket (sock), pid file and error log. It listens on no
// network port (--skip-networking); whoever can open the folder (mode 0700) can reach
// it. The account is the operating-system user running us, authenticated by the
// socket's peer credentials: there is no password anywhere.
//
// start() installs the data folder on first use (mariadb-install-db), starts mariadbd
// detached from us (it outlives this process unless stop() is called) and waits until
// it answers. A server already running in the folder is reused. stop() asks the
// server in the folder to shut down and waits until it has.
// The host uses it for its default database; the test fixture for one server per run.
// Not thread-safe: start and stop from one thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class KXBPrivateMariaDb {
 public:
  // serverOptions: extra mariadbd options (e.g. relaxed flushing for tests).
  explicit KXBPrivateMariaDb(std::filesystem::path stateDir, std::vector<std::string> serverOptions = {});
  KXBPrivateMariaDb(const KXBPrivateMariaDb&) = delete;
  KXBPrivateMariaDb& operator=(const KXBPrivateMariaDb&) = delete;

  // Throws std::runtime_error with the reason (and the tail of the error log).
  void start();
  // Does nothing when no server runs in the folder. Throws std::runtime_error when
  // the server does not stop within a minute.
  void stop();
  // True when a server answers on the folder's socket.
  bool isRunning() const;

  // Settings that reach this server as the current user; database as given.
  KXBRdbmsSettings settings(const std::string& database = {}) const;

  std::filesystem::path socketPath() const { return stateDir_ / "sock"; }

 private:
  void install();
  int pidFromFile() const;

  std::filesystem::path stateDir_;
  std::vector<std::string> serverOptions_;
};

}  // namespace KXB
