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

}  // namespace

KXBAgentDatabase::KXBAgentDatabase() = default;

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
      KXBSchema::createDatabase(privateServer_->settings(), kPrivateDatabaseName);
      settings = privateServer_->settings(kPrivateDatabaseName);
    }
    const int version = KXBSchema::apply(settings, KXBSchema::defaultDirectory());
    KXB_LOG2("kxbagent").put(4, "database schema at version %d", version);
  } catch (const std::exception& e) {  // AException included
    close();
    throw std::runtime_error(std::string("database: ") + e.what());
  }
  KXBRdbmsPool::instance().configure(settings);
  open_ = true;
}

void KXBAgentDatabase::close() {
  if (open_) KXBRdbmsPool::instance().reset();
  open_ = false;
  if (privateServer_) {
    privateServer_->stop();  // logs a server that would not stop
    privateServer_.reset();
  }
}

}  // namespace KXB
