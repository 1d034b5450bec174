// Requests through the router: envelopes, unknown operators and commands, answers and
// progress, last-error hygiene, single and pooled accessers under concurrent requests,
// drain and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "kxb/KXBTestReplySink.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBOperatorRegistry.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBThreadStarvation.h"

namespace KXB {
namespace {

using TestReplySink = KXBTestReplySink;
using namespace std::chrono_literals;

// Observations shared by all instances of the probe operator.
struct Probe {
  // Guards threads only. The counters are atomics, so handlers on different workers update them
  // without this lock.
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> running{0};
  // The highest value running has reached since runConcurrently last zeroed it. slow raises it and
  // never lowers it.
  std::atomic<int> maxRunning{0};
  std::atomic<int> calls{0};
  uid_t lastUid = 0;
};
Probe gProbe;

// Requests of the "hold" command wait here until the test releases them, so a test can
// keep a pool's workers busy for as long as it looks.
struct Hold {
  // Guards running and released. The one condition variable serves both directions: a handler
  // announces its arrival on it, and the test announces the release.
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool released = false;
};
Hold gHold;

class ProbeOperator : public KXBOperatorAsyncPrototype {
 public:
  ProbeOperator() {
    const CommandEntry entries[] = {
        {"echo", method(&ProbeOperator::echo)},
        {"slow", method(&ProbeOperator::slow)},
        {"set_error_then_ok", method(&ProbeOperator::setErrorThenOk)},
        {"fail_with_last_error", method(&ProbeOperator::failWithLastError)},
        {"throw", method(&ProbeOperator::throwing)},
        {"silent", method(&ProbeOperator::silent)},
        {"progress", method(&ProbeOperator::progress)},
        {"hold", method(&ProbeOperator::hold)},
        {"", KXBOpMethodInfo{}},
    };
    addCommands(entries);
  }

  // A missing value ends the handler early with error 400, before anything is put in the answer or
  // the uid is recorded. The number 1010 must match the one the sending test uses in putValue.
  void echo(KXBMessageIterator* request, KXBMessageIterator* answer) {
    std::string value;
    if (request->getValue(value, 1010) != 0) {
      addError(answer, KXBErrors, 400, "value is absent");
      return;
    }
    answer->putValue(value, 1010);
    if (const KXBClientIdentity* client = currentClient()) gProbe.lastUid = client->uid;
  }
  void slow(KXBMessageIterator*, KXBMessageIterator* answer) {
    {
      // The lock ends with this block, before the sleep. Held across the sleep, it would make
      // pooled handlers run one after another, and maxRunning could not show their overlap.
      std::lock_guard lock(gProbe.mutex);
      gProbe.threads.insert(std::this_thread::get_id());
    }
    const int now = ++gProbe.running;
    int seen = gProbe.maxRunning.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop retries only
    // while this thread's count is still higher. With now 3 and seen 1, if another thread stores 2
    // first, the exchange fails, seen becomes 2 and 3 is tried again; had it stored 4, the loop
    // would end and 4 would stay.
    while (now > seen && !gProbe.maxRunning.compare_exchange_weak(seen, now)) {
    }
    // Long enough for handlers on other workers to overlap with this one, and for the shutdown
    // test to find one request running while the others are queued.
    std::this_thread::sleep_for(40ms);
    --gProbe.running;
    ++gProbe.calls;
    addOk(answer);
  }
  void setErrorThenOk(KXBMessageIterator*, KXBMessageIterator* answer) {
    // Leaves a last-error text on the worker thread although the command succeeds, so that a later
    // failWithLastError on the same thread could pick it up if it were not cleared in between.
    setErrorMessage("stale text from an earlier request");
    addOk(answer);
  }
  void failWithLastError(KXBMessageIterator*, KXBMessageIterator* answer) {
    addError(answer, KXBErrors, 1, getErrorMessage());
  }
  void throwing(KXBMessageIterator*, KXBMessageIterator*) { throw std::runtime_error("handler blew up"); }
  void silent(KXBMessageIterator*, KXBMessageIterator*) {}
  void progress(KXBMessageIterator* request, KXBMessageIterator* answer) {
    reportProgress(request, KXBInfo("step one", "", true), 1, 2, nullptr, nullptr);
    reportProgress(request, KXBInfo("step two", "", true), 2, 2, nullptr, nullptr);
    addOk(answer);
  }
  void hold(KXBMessageIterator*, KXBMessageIterator* answer) {
    std::unique_lock lock(gHold.mutex);
    ++gHold.running;
    gHold.changed.notify_all();
    // Waiting gives up the mutex, so several handlers can be in here at once and the test can read
    // running. The predicate also covers a handler that arrives after the release: it does not
    // wait at all.
    gHold.changed.wait(lock, [] { return gHold.released; });
    --gHold.running;
    addOk(answer);
  }
};

// The numbers decide the accesser's shape, and the tests depend on them: probe_single has one
// worker thread, probe_pooled stays within 20 threads, and probe_small_pool goes from 3 workers to
// 6 when a fourth request finds all of them busy.
KXBOpFactoryHandle gSingle = newOperatorFactory<ProbeOperator, int, 1, 1, 1, true>("probe_single", 77, 10);
KXBOpFactoryHandle gPooled = newOperatorFactory<ProbeOperator, const char*, 10, 20, 4, true>("probe_pooled", "", 10);
KXBOpFactoryHandle gSmallPool = newOperatorFactory<ProbeOperator, const char*, 3, 9, 3, true>("probe_small_pool", "", 10);

// Returns without waiting for the answer, so the request may still be queued or running. The
// caller must wait on the sink, or drain, before it reads the status.
boost::intrusive_ptr<TestReplySink> send(const std::string& op, const std::string& command,
                                         const KXBMessage* body = nullptr, uid_t uid = 1000) {
  boost::intrusive_ptr<TestReplySink> sink(new TestReplySink);
  dispatchRequest(makeRequest(op, command, body), KXBClientIdentity{uid, 100, 1}, sink);
  return sink;
}

class RequestDispatch : public ::testing::Test {
 protected:
  // Draining comes first so that outstanding requests end normally; shutdown would answer queued
  // ones with a refusal. The next test then starts fresh operator instances, but gProbe and gHold
  // keep their values, so a test resets what it relies on.
  void TearDown() override {
    drainRequests();
    shutdownOperators();
  }
};

TEST_F(RequestDispatch, AnswersResultsAndSeesTheCaller) {
  KXBMessage body;
  KXBMessageIterator(body).putValue("hello", 1010);
  auto sink = send("probe_single", "echo", &body, 4242);
  ASSERT_TRUE(sink->wait());
  EXPECT_EQ(sink->status().kind, KXBAnswerStatus::Kind::Result);
  EXPECT_NE(sink->answerText().find("hello"), std::string::npos);
  // echo records the uid after it has put the value, so this relies on the answer going out only
  // once the handler has returned.
  EXPECT_EQ(gProbe.lastUid, 4242u);
  EXPECT_EQ(currentClient(), nullptr);  // only inside a request
}

TEST_F(RequestDispatch, BadEnvelopesGetClearErrors) {
  struct Case {
    const char* name;
    // A function rather than a ready message, because dispatchRequest takes over a unique_ptr,
    // which could not be moved out of this const table.
    std::function<std::unique_ptr<KXBMessage>()> make;
    int code;
    const char* textPart;
  };
  const Case cases[] = {
      {"null request", [] { return std::unique_ptr<KXBMessage>(); }, 400, "empty"},
      {"no operator", [] { return std::make_unique<KXBMessage>("echo"); }, 400, "operator"},
      {"unknown operator", [] { return makeRequest("nobody", "echo", nullptr); }, 424, "nobody"},
      {"unknown command", [] { return makeRequest("probe_pooled", "dance", nullptr); }, 424, "dance"},
      {"empty-name entry", [] { return makeRequest("probe_single", "_", nullptr); }, 424, "'_'"},
      {"missing argument", [] { return makeRequest("probe_single", "echo", nullptr); }, 400, "value is absent"},
      {"throwing handler", [] { return makeRequest("probe_pooled", "throw", nullptr); }, 1, "blew up"},
  };
  for (const Case& c : cases) {
    boost::intrusive_ptr<TestReplySink> sink(new TestReplySink);
    dispatchRequest(c.make(), KXBClientIdentity{}, sink);
    ASSERT_TRUE(sink->wait()) << c.name;
    const KXBAnswerStatus status = sink->status();
    EXPECT_EQ(status.kind, KXBAnswerStatus::Kind::Error) << c.name;
    EXPECT_EQ(status.code, c.code) << c.name;
    EXPECT_NE(status.text.find(c.textPart), std::string::npos) << c.name << ": " << status.text;
    // One answer exactly, also when the handler throws: the error must not be followed by a
    // second, regular answer.
    EXPECT_EQ(sink->answerCount(), 1) << c.name;
  }
  // A name with spaces is refused while the request is being built. It is checked outside the
  // table because dispatching the null result would only repeat the first case.
  EXPECT_EQ(makeRequest("probe_single", "not a name", nullptr), nullptr);
}

TEST_F(RequestDispatch, AnErrorWithoutFreshTextNeverCarriesAStaleOne) {
  // The single accesser runs both requests on its one worker thread.
  auto first = send("probe_single", "set_error_then_ok");
  // Waiting here fixes the order: the first text is set on the worker thread before the second
  // request runs there.
  ASSERT_TRUE(first->wait());
  auto second = send("probe_single", "fail_with_last_error");
  ASSERT_TRUE(second->wait());
  EXPECT_EQ(second->status().code, 1);
  // With the earlier text cleared, failWithLastError passes on an empty one, and the answer
  // carries this general text instead.
  EXPECT_EQ(second->status().text, "The operation failed");
}

TEST_F(RequestDispatch, AHandlerThatWritesNothingAnswersAnEmptyResult) {
  auto sink = send("probe_single", "silent");
  ASSERT_TRUE(sink->wait());
  // The kind is Result, not Ok, because Ok is what a handler states through addOk.
  EXPECT_EQ(sink->status().kind, KXBAnswerStatus::Kind::Result);
  EXPECT_EQ(sink->answerCount(), 1);
}

TEST_F(RequestDispatch, ProgressReportsPrecedeTheAnswer) {
  auto sink = send("probe_pooled", "progress");
  ASSERT_TRUE(sink->wait());
  const auto reports = sink->progressTexts();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("step one"), std::string::npos);
  EXPECT_NE(reports[1].find("<current>2</current>"), std::string::npos);
  EXPECT_EQ(sink->status().kind, KXBAnswerStatus::Kind::Ok);
}

void runConcurrently(const std::string& op, int requests) {
  {
    std::lock_guard lock(gProbe.mutex);
    gProbe.threads.clear();
  }
  gProbe.maxRunning = 0;
  gProbe.calls = 0;
  // Sized up front so that each client thread writes its own element and needs no lock. The joins
  // make those writes visible before the sinks are read.
  std::vector<boost::intrusive_ptr<TestReplySink>> sinks(requests);
  std::vector<std::thread> clients;
  for (int i = 0; i < requests; ++i) clients.emplace_back([&, i] { sinks[i] = send(op, "slow"); });
  for (auto& client : clients) client.join();
  // Waits for every request to end, which is why the statuses below are read without a wait on
  // each sink.
  drainRequests();
  for (auto& sink : sinks) EXPECT_EQ(sink->status().kind, KXBAnswerStatus::Kind::Ok);
  EXPECT_EQ(gProbe.calls, requests);
}

TEST_F(RequestDispatch, SingleAccesserRunsOneRequestAtATimeOnOneThread) {
  runConcurrently("probe_single", 8);
  EXPECT_EQ(gProbe.maxRunning, 1);
  EXPECT_EQ(gProbe.threads.size(), 1u);
}

TEST_F(RequestDispatch, PooledAccesserRunsRequestsConcurrently) {
  runConcurrently("probe_pooled", 16);
  // How many workers overlap depends on scheduling, so only bounds are checked: more than one at a
  // time, and no more threads than the pool's limit of 20.
  EXPECT_GT(gProbe.maxRunning, 1);
  EXPECT_GT(gProbe.threads.size(), 1u);
  EXPECT_LE(gProbe.threads.size(), 20u);
}

TEST_F(RequestDispatch, PoolGrowsOnlyWhenEveryWorkerIsBusy) {
  {
    std::lock_guard lock(gHold.mutex);
    // Must be reset before the first send: left true by an earlier run, it would let the handlers
    // return at once and the workers would never all be busy.
    gHold.released = false;
  }
  // Three requests in a burst: the three first workers take them, even while still starting.
  std::vector<boost::intrusive_ptr<TestReplySink>> sinks;
  for (int i = 0; i < 3; ++i) sinks.push_back(send("probe_small_pool", "hold"));
  const KXBAccesserHandle accesser = KXBOperatorRegistry::instance().accesserFor("probe_small_pool");
  ASSERT_NE(accesser, nullptr);
  EXPECT_EQ(accesser->workerCount(), 3u);
  {
    std::unique_lock lock(gHold.mutex);
    // The fourth request may be sent only when all three handlers are inside hold; a worker still
    // free would take it and the pool would not grow. The time limit turns a stuck pool into a
    // failure instead of a hang.
    ASSERT_TRUE(gHold.changed.wait_for(lock, 10s, [] { return gHold.running == 3; }));
  }
  // Every worker busy: the next request grows the pool by one step.
  sinks.push_back(send("probe_small_pool", "hold"));
  // Read right after send returns, so the growth from 3 to 6 has to happen within the dispatch
  // itself, not later on a worker.
  EXPECT_EQ(accesser->workerCount(), 6u);
  {
    std::lock_guard lock(gHold.mutex);
    gHold.released = true;
    gHold.changed.notify_all();
  }
  for (auto& sink : sinks) {
    ASSERT_TRUE(sink->wait());
    EXPECT_EQ(sink->status().kind, KXBAnswerStatus::Kind::Ok);
  }
}

// A request that finds no worker and cannot start one is answered with an error, never
// the end of the process; once threads can be made again the operator serves.
TEST_F(RequestDispatch, ARequestThatCannotStartAWorkerIsRefused) {
  // This style runs the test program anew for the child instead of continuing from a bare fork,
  // which would copy the process without its other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit status names the step that failed: 2 the starvation did not take hold, 3 no answer or
  // a code other than 1, 4 the wrong text, 5 the operator did not serve afterwards. _Exit skips
  // destructors and exit handlers, so the child ends without tidying up its workers.
  EXPECT_EXIT(
      {
        KXBThreadStarvation starvation;
        if (!starvation.active()) std::_Exit(2);
        auto refused = send("probe_small_pool", "silent");
        const bool answered = refused->wait();
        starvation.lift();
        if (!answered || refused->status().code != 1) std::_Exit(3);
        if (refused->status().text.find("no worker") == std::string::npos) std::_Exit(4);
        auto served = send("probe_small_pool", "silent");
        if (!served->wait() || served->status().kind != KXBAnswerStatus::Kind::Result) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RequestDispatch, ShutdownAnswersQueuedRequestsAndOperatorsRestartAfterwards) {
  std::vector<boost::intrusive_ptr<TestReplySink>> sinks;
  // The only worker takes one request and the other four stay queued, which gives the counts of 1
  // and 4 below.
  for (int i = 0; i < 5; ++i) sinks.push_back(send("probe_single", "slow"));
  while (gProbe.running == 0) std::this_thread::yield();
  shutdownOperators();  // the running one ends normally, the queued ones are answered at once
  int ok = 0, refused = 0;
  for (auto& sink : sinks) {
    ASSERT_TRUE(sink->wait());
    (sink->status().kind == KXBAnswerStatus::Kind::Ok ? ok : refused)++;
  }
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(refused, 4);

  // No explicit restart is needed: the next request for the operator starts it again.
  auto again = send("probe_single", "slow");
  ASSERT_TRUE(again->wait());
  EXPECT_EQ(again->status().kind, KXBAnswerStatus::Kind::Ok);
}

TEST_F(RequestDispatch, ConfigurationReachesRunningAndLaterOperators) {
  KXBMessage configuration;
  ASSERT_EQ(configuration.fromText("<c><data><probe_single><configuration/></probe_single></data></c>"), 0);
  configureOperators(configuration);  // starts both probes
  // The text has a section for probe_single only, yet probe_pooled must be running and hold a
  // configuration too.
  for (const char* id : {"probe_single", "probe_pooled"}) {
    KXBOperatorHandle op = KXBOperatorRegistry::instance().runningOperator(id);
    ASSERT_NE(op, nullptr) << id;
    ASSERT_NE(op->getConfiguration(), nullptr) << id;
  }
}

}  // namespace
}  // namespace KXB
