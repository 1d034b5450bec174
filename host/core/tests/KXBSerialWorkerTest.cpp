// KXBSerialWorker: jobs run one at a time, in order, on a thread that is not the poster's;
// close lets the queued jobs run and refuses later ones; a worker may be closed and
// destroyed by one of its own jobs without waiting for itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kxb/KXBSerialWorker.h"

namespace KXB {
namespace {

TEST(KXBSerialWorker, RunsJobsInOrderOffThePostersThreadAndDrainsOnClose) {
  KXBSerialWorker worker("test");
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0}, overlapped{0};
  bool sawPostersThread = false;
  const auto poster = std::this_thread::get_id();
  for (int n = 0; n < 50; ++n) {
    ASSERT_TRUE(worker.post([&, n] {
      if (running.fetch_add(1) != 0) ++overlapped;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      {
        std::lock_guard lock(mutex);
        order.push_back(n);
        sawPostersThread = sawPostersThread || std::this_thread::get_id() == poster;
      }
      running.fetch_sub(1);
    }));
  }
  worker.close();  // waits for the 50 queued jobs
  ASSERT_EQ(order.size(), 50u);
  for (int n = 0; n < 50; ++n) EXPECT_EQ(order[n], n);
  EXPECT_EQ(overlapped.load(), 0);
  EXPECT_FALSE(sawPostersThread);
  EXPECT_FALSE(worker.post([] {})) << "closed";
  worker.open();
  std::promise<void> ran;
  EXPECT_TRUE(worker.post([&] { ran.set_value(); }));
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(KXBSerialWorker, AJobThatThrowsIsDroppedAndTheNextRuns) {
  KXBSerialWorker worker("test");
  std::promise<void> ran;
  worker.post([] { throw std::runtime_error("boom"); });
  worker.post([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(KXBSerialWorker, AWorkerDestroyedByItsOwnJobEndsWithoutWaitingForItself) {
  auto worker = std::make_shared<KXBSerialWorker>("test");
  std::promise<void> after;
  worker->post([holder = worker]() mutable { holder.reset(); });  // the last handle goes in the job
  worker->post([&] { after.set_value(); });  // queued before: still runs
  worker.reset();
  EXPECT_EQ(after.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  KXBSerialWorker::waitAllIdle();
}

}  // namespace
}  // namespace KXB
