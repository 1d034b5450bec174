#include "kxb/KXBTestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "kxb/KXBPrivateMariaDb.h"
#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBSchema.h"

namespace KXB {

KXBTestDatabase::KXBTestDatabase() {
  const char* dir = std::getenv("KXB_TEST_DB_DIR");
  if (!dir || !*dir)
    throw std::runtime_error("KXB_TEST_DB_DIR is not set: run this test through ctest (fixture kxb_database)");
  static std::atomic<int> counter{0};
  // Tests of one run share the server; pid and counter keep their databases apart, and a
  // random tag keeps a later process with a reused pid off a database left behind: one the
  // server could not drop (a stray trigger backup file in its folder) is never dropped.
  static const unsigned tag = std::random_device{}();
  char tagText[9];
  std::snprintf(tagText, sizeof tagText, "%08x", tag);
  std::string name = "kxbt_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" + tagText;
  KXBPrivateMariaDb server(dir);
  settings_ = server.settings(name);
  KXBSchema::dropDatabase(settings_, name);
  KXBSchema::createDatabase(settings_, name);
  KXBSchema::apply(settings_, KXBSchema::defaultDirectory());
  KXBRdbmsPool::instance().configure(settings_);
}

KXBTestDatabase::~KXBTestDatabase() {
  KXBRdbmsPool::instance().reset();
  try {
    KXBSchema::dropDatabase(settings_, settings_.database);
  } catch (const std::exception&) {
    // A database left behind only costs space in the run's server folder.
  }
}

}  // namespace KXB
