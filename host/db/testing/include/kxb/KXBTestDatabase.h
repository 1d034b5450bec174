// KXBTestDatabase: a fresh database for one test, on the private server of the test
// run (the folder in $KXB_TEST_DB_DIR, started by the kxb_database CTest fixture).
// Construction creates a database with a unique name, applies the schema and points
// KXBRdbmsPool at it; destruction resets the pool and drops the database.
// One per test, made on the test's main thread.
#pragma once

#include <string>

#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class KXBTestDatabase {
 public:
  // Throws std::runtime_error when KXB_TEST_DB_DIR is not set (the test was not run
  // through CTest's kxb_database fixture) and AException on a database failure.
  KXBTestDatabase();
  ~KXBTestDatabase();
  KXBTestDatabase(const KXBTestDatabase&) = delete;
  KXBTestDatabase& operator=(const KXBTestDatabase&) = delete;

  // Settings of this test's database.
  const KXBRdbmsSettings& settings() const noexcept { return settings_; }

 private:
  KXBRdbmsSettings settings_;
};

}  // namespace KXB
