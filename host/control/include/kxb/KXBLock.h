// KXBLock and KXBGuardT: the host's mutex and its scope guard. A KXBLock is a plain,
// non-recursive mutex with lock/unlock; KXBGuardT<L> locks in its constructor and unlocks
// in its destructor, so a lock taken in a scope is released on every way out of it.
// Thread-safe by nature; not copyable (a copied mutex would guard nothing).
#pragma once

#include <mutex>

namespace KXB {

class KXBLock {
 public:
  KXBLock() = default;
  KXBLock(const KXBLock&) = delete;
  KXBLock& operator=(const KXBLock&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

template <class L>
class KXBGuardT {
 public:
  explicit KXBGuardT(L& lock) : lock_(lock) { lock_.lock(); }
  ~KXBGuardT() { lock_.unlock(); }
  KXBGuardT(const KXBGuardT&) = delete;
  KXBGuardT& operator=(const KXBGuardT&) = delete;

 private:
  L& lock_;
};

}  // namespace KXB
