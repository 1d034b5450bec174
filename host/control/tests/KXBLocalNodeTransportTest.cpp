// Requests to the own node: one outcome per request, also when the own operator does not
// answer within the request's time-out (timed by the host's clock, stepped here).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLocalNodeTransport.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {
namespace {

// The "hold" handler keeps its worker until the test lets it go.
struct HeldWorker {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
};
HeldWorker gHeldWorker;

class HoldingOperator : public KXBOperatorAsyncPrototype {
 public:
  HoldingOperator() {
    const CommandEntry entries[] = {{"hold", method(&HoldingOperator::hold)},
                                    {"quick", method(&HoldingOperator::quick)},
                                    {"", {}}};
    addCommands(entries);
  }
  void hold(KXBMessageIterator*, KXBMessageIterator* answer) {
    std::unique_lock lock(gHeldWorker.mutex);
    gHeldWorker.changed.wait(lock, [] { return gHeldWorker.released; });
    addOk(answer);
  }
  void quick(KXBMessageIterator*, KXBMessageIterator* answer) { addOk(answer); }
};
KXBOpFactoryHandle gFactory = newOperatorFactory<HoldingOperator, int, 1, 1, 1, true>("local_holding", 1, 10);

// Every outcome, in order: "answered" or the failure code.
class Outcomes : public KXBNodeReply {
 public:
  void answered(const std::string&) override { add("answered"); }
  void failed(int code) override { add(std::to_string(code)); }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool waitForFirst() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !seen_.empty(); });
  }

 private:
  void add(std::string outcome) {
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(outcome));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

// GCC folds this handle's constructor with the operator's (identical code) and then takes the
// reply for an operator object too small for it: a false -Warray-bounds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
boost::intrusive_ptr<Outcomes> newOutcomes() { return new Outcomes; }
#pragma GCC diagnostic pop

struct ClockOverride {
  ClockOverride() { Clock::setOverride(Clock::now()); }
  ~ClockOverride() { Clock::clearOverride(); }
};

TEST(LocalNodeTransport, ARequestEndsOnceInTheOutcomeThatCameFirst) {
  ClockOverride clock;
  const boost::intrusive_ptr<KXBLocalNodeTransport> transport(new KXBLocalNodeTransport);
  const std::string hold = makeRequest("local_holding", "hold", nullptr)->toText();
  const std::string quick = makeRequest("local_holding", "quick", nullptr)->toText();

  // Answered in time: the time-out that passes afterwards adds nothing.
  const boost::intrusive_ptr<Outcomes> fast = newOutcomes();
  ASSERT_EQ(transport->send(quick, 5, fast, nullptr), 0);
  ASSERT_TRUE(fast->waitForFirst());
  Clock::advance(std::chrono::seconds(6));
  hostEventLoop().runDue();
  EXPECT_EQ(fast->seen(), std::vector<std::string>{"answered"});

  // Not answered in time: -2 once the clock passes the time-out, and nothing before; the
  // operator's late answer is dropped.
  const boost::intrusive_ptr<Outcomes> slow = newOutcomes();
  ASSERT_EQ(transport->send(hold, 5, slow, nullptr), 0);
  Clock::advance(std::chrono::seconds(4));
  hostEventLoop().runDue();
  EXPECT_TRUE(slow->seen().empty());
  Clock::advance(std::chrono::seconds(2));
  hostEventLoop().runDue();
  EXPECT_EQ(slow->seen(), std::vector<std::string>{std::to_string(kNodeTimeout)});

  // Cancelled before the time-out: -3 alone.
  const boost::intrusive_ptr<Outcomes> cancelled = newOutcomes();
  KXBNodeCallSP call;
  ASSERT_EQ(transport->send(hold, 5, cancelled, &call), 0);
  call->cancel();
  Clock::advance(std::chrono::seconds(6));
  hostEventLoop().runDue();

  {
    std::lock_guard lock(gHeldWorker.mutex);
    gHeldWorker.released = true;
    gHeldWorker.changed.notify_all();
  }
  // The operator answers both held requests now; a request after them shows they are done.
  const boost::intrusive_ptr<Outcomes> last = newOutcomes();
  ASSERT_EQ(transport->send(quick, 5, last, nullptr), 0);
  ASSERT_TRUE(last->waitForFirst());
  EXPECT_EQ(slow->seen(), std::vector<std::string>{std::to_string(kNodeTimeout)});
  EXPECT_EQ(cancelled->seen(), std::vector<std::string>{std::to_string(kNodeCancelled)});
  EXPECT_EQ(hostEventLoop().handlerCount(), 0u);
}

}  // namespace
}  // namespace KXB
