// KXBRefCounter: the reference count of every reference-counted framework object
// (operators, factories, handlers, subscribers, access providers), meant as a virtual
// base. Objects are held by boost::intrusive_ptr; the count starts at 0, the first
// handle makes it 1, and the release that brings it from 1 to 0 deletes the object
// through its virtual destructor. addRef/release are atomic, so handles to one object
// may be copied and dropped on many threads at once; the object is deleted exactly once.
// Never delete such an object directly once a handle has been taken, and never put one
// on the stack if a handle may be taken.
#pragma once

#include <atomic>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace KXB {

namespace noncopyable_ {
class noncopyable {
 protected:
  constexpr noncopyable() = default;
  ~noncopyable() = default;
  noncopyable(const noncopyable&) = delete;
  noncopyable& operator=(const noncopyable&) = delete;
};
}  // namespace noncopyable_

class KXBRefCounter : private noncopyable_::noncopyable {
 public:
  KXBRefCounter() noexcept = default;
  virtual ~KXBRefCounter() = default;

  void addRef() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  void release() const noexcept {
    // acq_rel: every write made through other handles happens before the delete.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // The current count; only meaningful when no other thread changes it.
  std::int32_t refCount() const noexcept { return count_.load(std::memory_order_acquire); }

 private:
  mutable std::atomic<std::int32_t> count_{0};
};

inline void intrusive_ptr_add_ref(const KXBRefCounter* counter) noexcept { counter->addRef(); }
inline void intrusive_ptr_release(const KXBRefCounter* counter) noexcept { counter->release(); }

}  // namespace KXB
