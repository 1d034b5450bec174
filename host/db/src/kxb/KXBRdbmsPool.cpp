/*
 * Keeps idle database connections for reuse and makes a new one when none is waiting. acquire()
 * passes ownership to the caller and release() takes it back. configure() and reset() raise a
 * generation number, so connections made under earlier settings are dropped on release instead of
 * being pooled.
 */
#include "kxb/KXBRdbmsPool.h"

namespace KXB {

KXBRdbmsPool& KXBRdbmsPool::instance() {
  static KXBRdbmsPool pool;
  return pool;
}

void KXBRdbmsPool::configure(const KXBRdbmsSettings& settings) {
  std::vector<std::unique_ptr<KXBRdbms>> closing;  // closed after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = settings;
  ++generation_;
  closing.swap(idle_);
}

void KXBRdbmsPool::reset() {
  std::vector<std::unique_ptr<KXBRdbms>> closing;  // closed after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  settings_.reset();
  ++generation_;
  closing.swap(idle_);
}

std::unique_ptr<KXBRdbms> KXBRdbmsPool::acquire(bool fresh) {
  KXBRdbmsSettings settings;
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!settings_) throw AException("no database is configured");
    // A fresh request leaves the idle connections where they are.
    if (!fresh && !idle_.empty()) {
      std::unique_ptr<KXBRdbms> c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    settings = *settings_;
    generation = generation_;
  }
  // Made outside the lock, so that other callers need not wait for it. If the settings change
  // meanwhile, it carries the old generation and release() will not pool it.
  return std::make_unique<KXBRdbms>(settings, generation);
}

void KXBRdbmsPool::release(std::unique_ptr<KXBRdbms> connection) noexcept {
  if (!connection || connection->IsBroken()) return;
  std::unique_ptr<KXBRdbms> closing;  // declared before the lock: closed after it is released
  std::lock_guard<std::mutex> lock(mutex_);
  if (connection->generation() != generation_ || idle_.size() >= kMaxIdle)
    closing = std::move(connection);
  else
    idle_.push_back(std::move(connection));
}

void KXBRdbmsPool::discardIdle() noexcept {
  std::vector<std::unique_ptr<KXBRdbms>> closing;  // closed after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  closing.swap(idle_);
}

std::size_t KXBRdbmsPool::idleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}

}  // namespace KXB
