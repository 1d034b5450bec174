/*
 * Makes the host's database ready and gives it up again. open() either takes the configured server
 * or starts a private one, brings the schema up to date and only then points the shared connection
 * pool at it. close() goes the opposite way, and also serves as the clean-up of an open() that
 * failed halfway.
 */
#include "kxb/KXBAgentDatabase.h"

#include <stdexcept>

#include "kxb/KXBPrivateMariaDbSupervisor.h"
#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBSchema.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

// The database the host keeps on its private server.
constexpr const char* kPrivateDatabaseName = "kxb";

// Where a configured database is: enough to tell which server and database the host works
// on, never the user or the password.
std::string whereIs(const KXBRdbmsSettings& settings) {
  // A socket takes precedence over host and port in the text. Port 0 means none was configured and
  // is left out.
  std::string server;
  if (!settings.socket.empty()) {
    server = "socket " + settings.socket;
  } else {
    server = settings.host.empty() ? std::string("the client library's default server") : "host " + settings.host;
    if (settings.port != 0) server += " port " + std::to_string(settings.port);
  }
  return "database " + settings.database + " on " + server;
}

// Three cases: nothing applied, a schema made from version 0, and an upgrade, where the applied
// files are listed by name.
void logSchema(const KXBSchemaUpdate& update) {
  if (update.applied.empty()) {
    KXB_LOG2("kxbagent").put(4, "database schema at version %d", update.to);
  } else if (update.from == 0) {
    KXB_LOG2("kxbagent").put(4, "database schema made at version %d (%zu files)", update.to, update.applied.size());
  } else {
    std::string files;
    for (const std::string& name : update.applied) files += (files.empty() ? "" : ", ") + name;
    KXB_LOG2("kxbagent").put(4, "database schema brought from version %d to %d: applied %s", update.from,
                             update.to, files.c_str());
  }
}

}  // namespace

KXBAgentDatabase::KXBAgentDatabase() = default;

// Harmless after an explicit close(), which leaves nothing for a second call to do.
KXBAgentDatabase::~KXBAgentDatabase() { close(); }

void KXBAgentDatabase::open(const std::optional<KXBRdbmsSettings>& configured, const std::string& privateFolder) {
  KXBRdbmsSettings settings;
  try {
    if (configured) {
      settings = *configured;
    } else {
      privateServer_ = std::make_unique<KXBPrivateMariaDbSupervisor>(privateFolder);
      KXB_LOG2("kxbagent").put(4, "starting the private database in %s", privateFolder.c_str());
      privateServer_->start();
      // The first settings name no database, since it may not exist yet; the second ones name the
      // database just created.
      KXBSchema::createDatabase(privateServer_->settings(), kPrivateDatabaseName);
      settings = privateServer_->settings(kPrivateDatabaseName);
    }
    const KXBSchemaUpdate update = KXBSchema::update(settings, KXBSchema::defaultDirectory());
    if (configured)
      KXB_LOG2("kxbagent").put(4, "opened %s, MariaDB %s", whereIs(settings).c_str(), update.serverVersion.c_str());
    logSchema(update);
  } catch (const std::exception& e) {  // AException included
    // open_ is still false here, so this stops a private server already started and leaves the
    // pool alone.
    close();
    throw std::runtime_error((configured ? whereIs(*configured) : std::string("database")) + ": " + e.what());
  }
  // Last, so the pool is never configured with a database whose schema update failed.
  KXBRdbmsPool::instance().configure(settings);
  open_ = true;
}

void KXBAgentDatabase::close() {
  // The pool is reset before the private server stops, while that server is still there for its
  // connections.
  if (open_) KXBRdbmsPool::instance().reset();
  open_ = false;
  if (privateServer_) {
    privateServer_->stop();  // logs a server that would not stop
    privateServer_.reset();
  }
}

}  // namespace KXB
