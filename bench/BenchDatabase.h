// BenchDatabase: what every benchmark that measures the host's database work needs: a
// private MariaDB server in a fresh temporary folder, a database "bench" with the schema
// applied, and the host's connection pool pointed at it. The destructor drops the pool's
// connections, stops the server and removes the folder, also when the benchmark failed.
// One per process (the pool is the process's); not thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kxb/KXBPrivateMariaDb.h"
#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class BenchDatabase {
 public:
  // Throws std::runtime_error or AException when the server or the schema cannot be set up
  // (nothing is left behind then). name: a prefix for the temporary folder; serverOptions:
  // further options of the server (a buffer pool that holds a big benchmark's rows).
  explicit BenchDatabase(const std::string& name, std::vector<std::string> serverOptions = {});
  ~BenchDatabase();
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;

  // The folder the server keeps its files in; benchmarks may put their own beside them.
  const std::filesystem::path& folder() const noexcept { return folder_; }
  const KXBRdbmsSettings& settings() const noexcept { return settings_; }

  // Waits until the server has written the pages that bulk fills left dirty in its buffer
  // pool (five minutes at most): flushed in the background, they would slow whichever
  // measurement runs meanwhile.
  void flushDirtyPages() const;

 private:
  void tearDown() noexcept;

  std::filesystem::path folder_;
  std::unique_ptr<KXBPrivateMariaDb> server_;  // made once the folder exists
  KXBRdbmsSettings settings_;
};

}  // namespace KXB
