#include "kxb/KXBTestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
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
  // Tests of one run share the server; pid and counter keep their databases apart.
  std::string name = "kxbt_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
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
