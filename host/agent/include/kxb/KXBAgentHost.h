// The host process from start to exit: state folder and log, configuration, database, libraries,
// operators, the client socket; then, on SIGTERM or SIGINT, the same in reverse.
//
// Start-up failures are fatal and told once, in the log and on stderr: a configuration that
// cannot be read, a database that cannot be reached or started, a library that cannot be loaded
// or whose init export fails (the libraries loaded before it are finished and unloaded first),
// a socket that cannot be bound. run() then returns 1 and leaves nothing running.
//
// Shutdown order matters: no new requests and no timer calls; requests to other nodes and
// child programs ended at once; every admitted request answered; operators stopped
// (their code lives in the plug-ins); connections closed; fini exports newest first; libraries
// unloaded; database connections closed; the private database stopped.
//
// Thread-safety: run() is called once, on the main thread.
#pragma once

#include <chrono>
#include <string>

namespace KXB {

class KXBAgentHost {
 public:
  // libraryFolder: where bare library file names of the configuration are looked up.
  KXBAgentHost(std::string configPath, std::string stateFolder, std::string libraryFolder);
  KXBAgentHost(const KXBAgentHost&) = delete;
  KXBAgentHost& operator=(const KXBAgentHost&) = delete;

  // Serves until SIGTERM or SIGINT. Returns the process exit code: 0 after a clean shutdown,
  // 1 when start-up failed.
  int run();

  // Fixed names inside the state folder.
  static constexpr const char* kSocketName = "kxbagent.sock";
  static constexpr const char* kLogName = "kxbagent.log";
  static constexpr const char* kDatabaseFolderName = "mariadb";
  // How often the environment report file and the node vocabulary files are looked at for
  // changes.
  static constexpr std::chrono::milliseconds kEnvironmentReportInterval{1000};

 private:
  const std::string configPath_;
  const std::string stateFolder_;
  const std::string libraryFolder_;
};

}  // namespace KXB
