// The host's database for its lifetime: the configured server, or, when none is configured, a
// private MariaDB server started in the state folder and reached only through its socket there.
// open() applies the schema and makes the connection settings the process's; close() closes the
// connections and stops a private server. A private server is the host's child, kept running by
// a supervisor (KXBPrivateMariaDbSupervisor: restarted when it dies, ended with the host however
// the host ends). Its data stays in the state folder from one run to the next.
//
// Thread-safety: open and close are called by the host's main thread, before serving and after.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class KXBPrivateMariaDbSupervisor;

class KXBAgentDatabase {
 public:
  KXBAgentDatabase();
  // Closes whatever is still open.
  ~KXBAgentDatabase();
  KXBAgentDatabase(const KXBAgentDatabase&) = delete;
  KXBAgentDatabase& operator=(const KXBAgentDatabase&) = delete;

  // configured: the configuration's settings; none: start a private server in privateFolder.
  // Throws std::runtime_error with a readable text when the database cannot be made ready.
  void open(const std::optional<KXBRdbmsSettings>& configured, const std::string& privateFolder);
  void close();

 private:
  std::unique_ptr<KXBPrivateMariaDbSupervisor> privateServer_;  // null with a configured server
  bool open_ = false;
};

}  // namespace KXB
