#include "BenchDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "kxb/KXBRdbmsPool.h"
#include "kxb/KXBSchema.h"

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
    tearDown();
    throw;
  }
}

BenchDatabase::~BenchDatabase() { tearDown(); }

void BenchDatabase::tearDown() noexcept {
  KXBRdbmsPool::instance().reset();
  if (server_) {
    try {
      server_->stop();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    server_.reset();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace KXB
