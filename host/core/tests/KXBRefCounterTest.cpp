/*
 * Tests the intrusive reference count: boost::intrusive_ptr handles of different static types
 * share the counter inside the object, and the last one to go deletes it. The global destroyed
 * counts destructor runs, and each test that uses it sets it to zero first.
 */
#include "kxb/KXBRefCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because the deleting handle may be released on any of the worker threads.
std::atomic<int> destroyed{0};

struct Counted : virtual KXB::KXBRefCounter {
  ~Counted() override { destroyed.fetch_add(1); }
};
// A second base before the counter makes the virtual-base adjustment non-trivial.
struct Interface {
  virtual ~Interface() = default;
  virtual int value() const = 0;
};
struct Derived : Interface, Counted {
  int value() const override { return 42; }
};

TEST(KXBRefCounterTest, LastHandleDeletes) {
  destroyed = 0;
  auto* raw = new Derived;
  // A new object starts at zero, so the first handle brings it to 1 and no extra release is
  // needed.
  EXPECT_EQ(raw->refCount(), 0);
  boost::intrusive_ptr<Derived> first(raw);
  EXPECT_EQ(raw->refCount(), 1);
  {
    boost::intrusive_ptr<KXB::KXBRefCounter> second(first);
    boost::intrusive_ptr<const Counted> third(first.get());
    EXPECT_EQ(raw->refCount(), 3);
  }
  EXPECT_EQ(raw->refCount(), 1);  // the second-last handle left, the object lives
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(first->value(), 42);
  first.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(KXBRefCounterTest, DeletedExactlyOnceUnderConcurrentCopies) {
  constexpr int rounds = 200;
  constexpr int threads = 8;
  destroyed = 0;
  for (int round = 0; round < rounds; ++round) {
    boost::intrusive_ptr<Counted> shared(new Derived);
    // Holds the workers back until all exist, so that their copies and releases overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([handle = shared, &go]() mutable {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 500; ++i) {
          boost::intrusive_ptr<Counted> copy = handle;
          boost::intrusive_ptr<KXB::KXBRefCounter> base(copy);
        }
        handle.reset();  // the last of these may be the one that deletes
      });
    // Drops the main thread's handle before the start, so the object lives only through the
    // workers' handles and one of them deletes it.
    shared.reset();
    go = true;
    for (auto& w : workers) w.join();
    // A lower count would mean a leaked object, a higher one a double deletion.
    ASSERT_EQ(destroyed.load(), round + 1);
  }
}

TEST(KXBRefCounterTest, NotCopyable) {
  static_assert(!std::is_copy_constructible_v<KXB::KXBRefCounter>);
  static_assert(!std::is_copy_assignable_v<KXB::KXBRefCounter>);
  static_assert(std::has_virtual_destructor_v<KXB::KXBRefCounter>);
}

}  // namespace
