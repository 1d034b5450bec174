// KXBRdbmsPool: the process's database connections. Configured once by whoever read
// the connection settings (the host at start, a test per database); hands out a
// connection per outermost transaction and takes it back afterwards.
//
// Thread-safe: any thread may acquire and release at once; connecting happens outside
// the lock. A connection that comes back broken, or made before the last configure(),
// is closed instead of kept, so the next transaction gets a fresh one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kxb/KXBRdbms.h"
#include "kxb/KXBRdbmsSettings.h"

namespace KXB {

class KXBRdbmsPool {
 public:
  static KXBRdbmsPool& instance();

  KXBRdbmsPool() = default;
  KXBRdbmsPool(const KXBRdbmsPool&) = delete;
  KXBRdbmsPool& operator=(const KXBRdbmsPool&) = delete;

  // Sets the settings for every connection made from now on and closes the idle ones.
  // Transactions open on other threads finish on their old connection, which is then
  // closed.
  void configure(const KXBRdbmsSettings& settings);
  // Forgets the settings and closes the idle connections: acquire() fails until the
  // next configure().
  void reset();

  // An idle connection, or a new one. fresh: always a new one. Throws AException when
  // the pool is not configured or the server cannot be reached.
  std::unique_ptr<KXBRdbms> acquire(bool fresh = false);
  // Takes a connection back. REQUIRES: no transaction open on it.
  void release(std::unique_ptr<KXBRdbms> connection) noexcept;
  // Closes every idle connection (after one turned out dead, the others likely are).
  void discardIdle() noexcept;

  std::size_t idleCount() const;

 private:
  static constexpr std::size_t kMaxIdle = 16;

  mutable std::mutex mutex_;
  std::optional<KXBRdbmsSettings> settings_;     // guarded by mutex_
  std::uint64_t generation_ = 0;                 // guarded by mutex_; bumped by configure/reset
  std::vector<std::unique_ptr<KXBRdbms>> idle_;  // guarded by mutex_
};

}  // namespace KXB
