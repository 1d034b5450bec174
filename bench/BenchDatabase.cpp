/*
 * Builds a throwaway database in stages (folder, server, schema, connection pool) and undoes them
 * in reverse through one tearDown, shared by the constructor's failure path and the destructor.
 * Members are filled as stages succeed, so tearDown copes with a half-built object.
 * flushDirtyPages uses a session of its own, outside the pool, and changes server-wide settings
 * while it waits.
 */
#include "BenchDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBSchema.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASSession.h"

namespace KXB {

BenchDatabase::BenchDatabase(const std::string& name, std::vector<std::string> serverOptions) {
  std::string pattern = "/tmp/" + name + "XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  try {
    // Durability is traded for speed: the data is thrown away.
    serverOptions.insert(serverOptions.begin(), "--innodb-flush-log-at-trx-commit=0");
    server_ = std::make_unique<KXBPrivateMariaDb>(folder_ / "db", std::move(serverOptions));
    server_->start();
    KXBSchema::createDatabase(server_->settings(), "bench");
    settings_ = server_->settings("bench");
    KXBSchema::apply(settings_, KXBSchema::defaultDirectory());
    KXBRdbmsPool::instance().configure(settings_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so whatever was already made is removed
    // here.
    tearDown();
    throw;
  }
}

BenchDatabase::~BenchDatabase() { tearDown(); }

void BenchDatabase::flushDirtyPages() const {
  ASSession admin(settings_);
  admin.Execute("SET GLOBAL innodb_max_dirty_pages_pct_lwm = 0.001, innodb_max_dirty_pages_pct = 0");
  const auto dirtyPages = [&] {
    ASInt64 dirty;
    ASCursor cursor(admin,
                    "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                    "WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_DIRTY'",
                    {}, {&dirty});
    // A missing row counts as zero and ends the wait.
    return cursor.Fetch() ? dirty.Get() : 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  // A small remainder is accepted: 101 dirty pages sleep another 200 ms, 100 end the loop.
  while (dirtyPages() > 100 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  admin.Execute("SET GLOBAL innodb_max_dirty_pages_pct = 90, innodb_max_dirty_pages_pct_lwm = 0");
}

void BenchDatabase::tearDown() noexcept {
  KXBRdbmsPool::instance().reset();
  // Null when the constructor failed before making the server.
  if (server_) {
    try {
      server_->stop();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    server_.reset();
  }
  // The error_code overload reports a failed removal without throwing, which would terminate the
  // process in this noexcept function.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace KXB
