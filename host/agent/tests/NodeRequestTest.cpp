// Requests to other nodes end to end: a raw agent request through the node directory and
// the Unix transport to a scripted node, with the handler's one outcome for every way the
// node can behave.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEventLoop.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBEventConnection.h"
#include "kxb/KXBFunctional.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBRawRequestAgent.h"
#include "kxb/KXBRequestModificatorAgent.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"
#include "kxb/KXBReturnsWithin.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBToken.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/LogSink.h"

namespace KXB {
namespace {

// The fixture enters kSlave in the node directory; kUnknown is never entered, so a request to it
// finds no transport.
const KXBEID kSlave{0x51, 0xA7E};
const KXBEID kUnknown{0x51, 0xBAD};

// Records every outcome; waits for the first.
class RecordingHandler : public KXBRequestHandlerAgentPrototype {
 public:
  // An ok is recorded as code 0, so one list of codes can hold both kinds of outcome.
  void handleOk() override { record(0, ""); }
  void handleError(const KXBRequestErrorData& error) override { record(error.code, error.message); }

  // The first outcome's code (throws when none came in time).
  int waitForOutcome() {
    // The predicate is checked before waiting, so an outcome that arrived earlier returns at once.
    // The result is the first code even if more have followed; a test that wants to rule out a
    // second outcome looks at codes().
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !codes_.empty(); }))
      throw std::runtime_error("no outcome");
    return codes_.front();
  }
  std::vector<int> codes() {
    // Returns a copy made under the lock, because outcomes may arrive on another thread while the
    // test looks at the list.
    std::lock_guard lock(mutex_);
    return codes_;
  }
  std::string message() {
    // This is the text of the latest outcome, whereas waitForOutcome gives the first code. The two
    // belong together as long as there is just one outcome.
    std::lock_guard lock(mutex_);
    return message_;
  }

 private:
  void record(int code, const std::string& message) {
    std::lock_guard lock(mutex_);
    // Code and message change under one lock, so a woken waiter finds both in place.
    codes_.push_back(code);
    message_ = message;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> codes_;
  std::string message_;
};

// Reads the text of element "value" of the answer; fails with 77 when it is absent.
class ValueReader : public KXBMsgReader {
 public:
  // The string is borrowed, not owned: with an asynchronous request it has to live until the
  // outcome has been delivered.
  explicit ValueReader(std::string* out) : out_(out) {}
  // A nonzero result becomes the outcome of the request, so a test can recognise 77 as coming from
  // here and not from the node.
  int read(KXBMessageIterator& answer) override { return answer.getValue(*out_, "value") == 0 ? 0 : 77; }

 private:
  std::string* out_;
};

// A functionality kind of one operation and its typed agent: what a typed agent takes.
class KXBProbeBase : public KXBFunctional {
 public:
  virtual int probe(std::string* value) = 0;
};
// Returning itself as KXBProbe is what lets a modifier be followed by the operation, as in
// agent.timeout(5, true).probe(&value). The virtual bases keep one shared copy of each when a
// class reaches them by several paths.
class KXBProbe : public virtual KXBRequestModificator<KXBProbe>, public virtual KXBProbeBase {
 public:
  KXBProbe& getThis() override { return *this; }
};
class KXBProbeAgent : public KXBRequestModificatorAgent<KXBProbe>, public virtual KXBProbe {
 public:
  KXBProbeAgent(const KXBEID& node, KXBAccessProviderSP provider)
      : KXBRequestModificatorAgent<KXBProbe>(node, std::move(provider)) {}
  int probe(std::string* value) override {
    // Does in one call what sendProbe below does by hand: names the command and its operator,
    // fills the body through the lambda and hands over the reader, which is owned by the request
    // from here on.
    return sendCommand(
        "probe", 0, "kxgprobe", [](KXBMessageIterator& body) { return body.putValue("what", "argument"); },
        std::make_unique<ValueReader>(value));
  }
};

class NodeRequestTest : public ::testing::Test {
 protected:
  NodeRequestTest() : node_(folder_.file("node.sock")), access_(new KXBLocalAccess(loop_)) {
    // Kept in a member as well as given to the directory, so that a test can shut down this
    // transport alone.
    transport_ = new KXBUnixNodeTransport(node_.socketPath());
    KXBNodeDirectory::instance().addSlave(kSlave, transport_);
    loop_.start();
  }
  ~NodeRequestTest() override {
    // The directory goes first, so that its transports have ended their requests before the access
    // object closes and the loop stops.
    KXBNodeDirectory::instance().shutdown();
    access_->close();
    loop_.stop();
  }

  // Sends "probe" of "kxgprobe" to node asynchronously; returns endCommandWithAnswer's result.
  int sendProbe(const KXBEID& node, const boost::intrusive_ptr<RecordingHandler>& handler, int timeout = 0,
                KXBMsgReader* reader = nullptr) {
    // The agent is local and is gone when this function returns, often before the outcome arrives.
    // The request therefore cannot depend on it, and the caller keeps the handler to wait on.
    KXBRawRequestAgent agent(node, access_);
    // beginCommand hands over a raw pointer that the caller must delete; the iterator is released
    // before the command is sent.
    std::unique_ptr<KXBMessageIterator> body(agent.beginCommand("probe", 0, "kxgprobe"));
    // The text comes first and the element name second, so this writes <argument>what</argument>.
    body->putValue("what", "argument");
    body.reset();
    // With 0 no time-out is set on the agent at all, which differs from setting one of zero
    // seconds.
    if (timeout > 0) agent.timeout(timeout, true);
    agent.async(handler, "");
    // Takes ownership of the reader; null means that the content of an ok answer is not read. The
    // result 0 only says that the request was sent, and the real outcome goes to the handler.
    return agent.endCommandWithAnswer(std::unique_ptr<KXBMsgReader>(reader));
  }

  KXBTempFolder folder_{"kxbnode"};
  KXBScriptedNode node_;
  KXBEventLoop loop_;
  boost::intrusive_ptr<KXBLocalAccess> access_;
  KXBNodeTransportSP transport_;
};

// Each case scripts a progress message too, which must not be taken for an outcome. An error
// answer of code 0 has to come out as 1, because 0 would read as ok.
TEST_F(NodeRequestTest, EveryWayANodeBehavesEndsInExactlyOneOutcome) {
  using B = KXBScriptedNode::Behaviour;
  const std::string busy = "<answer><error><code>312</code><text>busy</text></error></answer>";
  const struct Case {
    const char* what;
    B behaviour;
    std::string answer;
    int outcome;
  } cases[] = {
      {"ok answer", B::Answer, "<answer><ok/></answer>", 0},
      {"error answer", B::Answer, busy, 312},
      {"error answer of code 0", B::Answer, "<answer><error><code>0</code><text>x</text></error></answer>", 1},
      {"silent", B::Silent, "", kNodeTimeout},
      {"garbage", B::Garbage, "", kNodeBroken},
      {"closes mid-answer", B::CloseMidAnswer, "", kNodeBroken},
      {"closes without answer", B::CloseWithoutAnswer, "", kNodeBroken},
      {"frame of another type", B::WrongFrameType, "<answer><ok/></answer>", kNodeBroken},
      // Every byte comes well within the time-out, the whole frame long after it.
      {"trickles the answer", B::Trickle, "<answer><ok/></answer>", kNodeTimeout},
  };
  // The time-out of one second ends the silent and the trickling case well before the handler's
  // wait of ten seconds gives up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    node_.script("kxgprobe", "probe", {c.behaviour, c.answer, {"<progress><text>1</text></progress>"}});
    boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
    EXPECT_EQ(sendProbe(kSlave, handler, 1), 0);  // sent
    EXPECT_EQ(handler->waitForOutcome(), c.outcome);
  }
  // Every request has ended: no second outcome can follow any of them.
  KXBNodeDirectory::instance().shutdown();
  // One call per case: a request that failed or timed out is not sent a second time.
  EXPECT_EQ(node_.calls().size(), std::size(cases));
}

TEST_F(NodeRequestTest, ANodeNobodyServesIsADisconnectAlsoWhenTheRequestCannotLeave) {
  const struct Case {
    const char* what;
    KXBEID node;
  } cases[] = {{"no socket at the path", kSlave}, {"not in the group", kUnknown}};
  KXBTempFolder empty{"kxbnone"};
  // Adding kSlave again replaces the fixture's transport, so the first case no longer reaches the
  // scripted node that is still running.
  KXBNodeDirectory::instance().addSlave(kSlave, new KXBUnixNodeTransport(empty.file("none.sock")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
    // A request that cannot leave reports the same code twice, as the return value and to the
    // handler, so code that waits only on the handler does not hang.
    EXPECT_EQ(sendProbe(c.node, handler), kNodeUnreachable);
    EXPECT_EQ(handler->waitForOutcome(), kNodeUnreachable);
  }
}

TEST_F(NodeRequestTest, ANodeThatAcceptsNoConnectionIsUnreachableWithinTheTimeOut) {
  // A listener that never accepts, its backlog filled by connections it leaves waiting.
  const std::string path = folder_.file("full.sock");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy writes no terminating zero. The structure was zeroed above and the last byte is left out,
  // so the path stays terminated.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Even with a backlog of 0 the kernel may queue a connection or more, so the loop below fills
  // the queue until it is refused instead of counting on a number.
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> waiting;
  for (int tries = 0; tries < 64; ++tries) {
    // Non-blocking, so that connect fails at once on a full queue; a blocking socket would hang
    // here, as nobody accepts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;  // full
    }
    waiting.push_back(fd);
  }
  // Had all 64 attempts succeeded, the queue would not be known to be full and the checks below
  // would prove nothing.
  ASSERT_LT(waiting.size(), 64u);

  // Cleared so that the ETIMEDOUT checked below must come from this call.
  errno = 0;
  EXPECT_EQ(KXBHostClient::connectSocket(path, 100), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  KXBNodeDirectory::instance().addSlave(kSlave, new KXBUnixNodeTransport(path));
  boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
  int sent = 0;
  // The request's time-out of one second has to cover connecting too, not just the wait for an
  // answer. The ten seconds are slack for a slow machine.
  EXPECT_TRUE(returnsWithin([&] { sent = sendProbe(kSlave, handler, 1); }, std::chrono::seconds(10)));
  EXPECT_EQ(sent, kNodeUnreachable);
  EXPECT_EQ(handler->waitForOutcome(), kNodeUnreachable);
  // The waiting connections stay open until here, since they are what keeps the queue full.
  for (const int fd : waiting) ::close(fd);
  ::close(listener);
}

// Whoever binds a slave's path is believed only when it runs as the expected user.
TEST_F(NodeRequestTest, ANodeIsTrustedOnlyWhenItRunsAsTheExpectedUser) {
  std::vector<std::string> logged;
  // Only this node's lines: other threads of the test program may log meanwhile.
  LogSink::setCaptureHook([&](const LogRecord& record) {
    if (record.level == 3 && record.message.find(node_.socketPath()) != std::string_view::npos)
      logged.emplace_back(record.message);
  });
  // The scripted node's socket belongs to this process, so its peer shows this uid. Any other
  // number, such as own + 1, must be refused.
  const uid_t own = ::geteuid();
  const struct Case {
    const char* what;
    std::optional<uid_t> uid;
    int outcome;
  } cases[] = {
      {"none configured: this process's own", std::nullopt, 0},
      {"its own configured", own, 0},
      {"another configured", own + 1, kNodeUnreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    // The node's list of calls grows over the cases, so the refused case is measured against its
    // length at this point.
    const std::size_t before = node_.calls().size();
    // The expected user is fixed when the transport is built, hence a new transport for each case,
    // which takes the place of the one before in the directory.
    boost::intrusive_ptr<KXBUnixNodeTransport> transport(new KXBUnixNodeTransport(node_.socketPath(), c.uid));
    KXBNodeDirectory::instance().addSlave(kSlave, transport);
    boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
    EXPECT_EQ(sendProbe(kSlave, handler, 5), c.outcome);
    EXPECT_EQ(handler->waitForOutcome(), c.outcome);
    // The event stream is a connection of its own and must apply the same user check; a refusal
    // shows as a null pointer.
    const boost::intrusive_ptr<KXBEventConnection> events = transport->connectEvents(loop_);
    EXPECT_EQ(events != nullptr, c.outcome == 0);
    if (events) events->close();
    if (c.outcome == 0) {
      EXPECT_TRUE(logged.empty());
      continue;
    }
    EXPECT_EQ(node_.calls().size(), before);  // nothing was sent to it
    // The request and the event stream are refused, and the node is noted as not followed.
    ASSERT_EQ(logged.size(), 3u);
    // If this process runs as uid 1000, the line must contain "runs as uid 1000, not 1001".
    EXPECT_NE(logged[0].find("runs as uid " + std::to_string(own) + ", not " + std::to_string(own + 1)),
              std::string::npos)
        << logged[0];
  }
  // The hook refers to the local vector, so it has to be gone before the vector is.
  LogSink::setCaptureHook(nullptr);
}

// A slave's coming and going is told once per change, naming the node and its socket: a
// node that is down is retried every few seconds and must not fill the log.
TEST_F(NodeRequestTest, ASlavesEventStreamIsLoggedOncePerChangeWithItsNameAndSocket) {
  // Needed because the end of an event stream is logged from the stream's reader thread, not from
  // the test's.
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> logged;
  LogSink::setCaptureHook([&](const LogRecord& record) {
    std::lock_guard lock(mutex);
    if (std::string(record.message).find("node-late") != std::string::npos)
      logged.emplace_back(record.level, std::string(record.message));
  });
  // Hands out a copy made under the lock, so the test can index it while the hook may still
  // append.
  const auto lines = [&] {
    std::lock_guard lock(mutex);
    return logged;
  };
  const std::string path = folder_.file("late.sock");
  boost::intrusive_ptr<KXBUnixNodeTransport> transport(new KXBUnixNodeTransport(path, std::nullopt, "node-late"));

  // Two attempts fail in the same way, but only the first changes what is known of the node, so
  // one line is expected.
  EXPECT_EQ(transport->connectEvents(loop_), nullptr);
  EXPECT_EQ(transport->connectEvents(loop_), nullptr);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].first, 3);
  EXPECT_NE(lines()[0].second.find("node-late at " + path), std::string::npos) << lines()[0].second;

  // Binds the path on which the attempts above found nobody, so from here on the same transport
  // can connect.
  KXBScriptedNode late(path);
  const boost::intrusive_ptr<KXBEventConnection> first = transport->connectEvents(loop_);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1].first, 4);
  EXPECT_NE(lines()[1].second.find("following its events"), std::string::npos) << lines()[1].second;

  // Connecting on this side does not mean that the node has taken up the stream yet. Without this
  // wait there might be no stream to end.
  ASSERT_TRUE(late.waitForEventStreams(1));
  late.endEventStreams();
  // The stream's reader thread notes the end; wait for it, bounded.
  for (int i = 0; i < 1000 && lines().size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above waits up to 1000 times 10 ms, about ten seconds, and then goes on; this check
  // turns a missing line into a failure.
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[2].first, 3);
  EXPECT_NE(lines()[2].second.find("event stream ended"), std::string::npos) << lines()[2].second;

  const boost::intrusive_ptr<KXBEventConnection> again = transport->connectEvents(loop_);
  ASSERT_NE(again, nullptr);
  again->close();  // this host's own close is no drop
  transport->shutdown();
  // The four lines are: unreachable, following, stream ended, following again. The close and the
  // shutdown add none.
  EXPECT_EQ(lines().size(), 4u);
  LogSink::setCaptureHook(nullptr);
}

TEST_F(NodeRequestTest, TheRequestCarriesItsCommandAndTheReaderReadsTheAnswerBeforeOk) {
  node_.script("kxgprobe", "probe", {KXBScriptedNode::Behaviour::Answer, "<answer><value>42</value></answer>", {}});
  std::string value;
  boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
  // Passes the reader as a raw pointer that sendProbe wraps at once. value is read only after
  // waitForOutcome, because the reader fills it before the ok is delivered.
  ASSERT_EQ(sendProbe(kSlave, handler, 0, new ValueReader(&value)), 0);
  EXPECT_EQ(handler->waitForOutcome(), 0);
  EXPECT_EQ(value, "42");
  ASSERT_EQ(node_.calls().size(), 1u);
  EXPECT_EQ(node_.calls()[0], "<probe operator=\"kxgprobe\"><argument>what</argument></probe>");

  // An answer the reader cannot read is an error, never an ok.
  node_.script("kxgprobe", "probe", {KXBScriptedNode::Behaviour::Answer, "<answer><other/></answer>", {}});
  boost::intrusive_ptr<RecordingHandler> unread(new RecordingHandler);
  ASSERT_EQ(sendProbe(kSlave, unread, 0, new ValueReader(&value)), 0);
  // The reader's own result arrives as the code, while the message is made by the request code, as
  // the reader supplies no text.
  EXPECT_EQ(unread->waitForOutcome(), 77);
  EXPECT_NE(unread->message().find("could not be read"), std::string::npos);
}

TEST_F(NodeRequestTest, CancelAndShutdownEndARequestInFlight) {
  node_.script("kxgprobe", "probe", {KXBScriptedNode::Behaviour::Silent, "", {}});
  boost::intrusive_ptr<RecordingHandler> cancelled(new RecordingHandler);
  ASSERT_EQ(sendProbe(kSlave, cancelled), 0);
  // Waits until the node has the request. Cancelling earlier could hit a request that was not yet
  // in flight, which is another case.
  ASSERT_TRUE(node_.waitForCalls(1));
  EXPECT_EQ(cancelled->cancel(), 0);
  EXPECT_EQ(cancelled->waitForOutcome(), kNodeCancelled);

  boost::intrusive_ptr<RecordingHandler> cutOff(new RecordingHandler);
  ASSERT_EQ(sendProbe(kSlave, cutOff), 0);
  // The count runs over the whole test: the cancelled request is the first call and this one the
  // second.
  ASSERT_TRUE(node_.waitForCalls(2));
  transport_->shutdown();
  EXPECT_EQ(cutOff->waitForOutcome(), kNodeCancelled);
  // After shutdown nothing leaves, and the caller still hears it.
  boost::intrusive_ptr<RecordingHandler> late(new RecordingHandler);
  // A request in flight at the shutdown ends as cancelled, but one made afterwards counts as
  // unreachable, because it was never sent.
  EXPECT_EQ(sendProbe(kSlave, late), kNodeUnreachable);
  EXPECT_EQ(late->waitForOutcome(), kNodeUnreachable);
  // The shutdown came after this request had ended and must not have given its handler a second
  // outcome.
  EXPECT_EQ(cancelled->codes().size(), 1u);
}

TEST_F(NodeRequestTest, WithoutAsyncTheCallWaitsAndReturnsTheOutcome) {
  node_.script("kxgprobe", "probe",
               {KXBScriptedNode::Behaviour::Answer, "<answer><error><code>312</code><text>busy</text></error></answer>", {}});
  // Runs without an access provider, which a waiting call does not need. The body is deleted
  // unfilled, since the scripted answer does not depend on it.
  const auto call = [](const KXBEID& node, KXBRequestHandlerSP handler) {
    KXBRawRequestAgent agent(node, nullptr);
    delete agent.beginCommand("probe", 0, "kxgprobe");
    if (handler) agent.sync(handler, "probe");
    return agent.endCommandWithAnswer(nullptr);
  };
  EXPECT_EQ(call(kSlave, nullptr), 312);
  EXPECT_EQ(call(kUnknown, nullptr), kNodeUnreachable);
  boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
  EXPECT_EQ(call(kSlave, handler), 312);
  // Read without waiting: a synchronous call reports the outcome both to its handler and as its
  // result, the handler first.
  EXPECT_EQ(handler->codes(), std::vector<int>{312});  // delivered before the call returned
}

TEST_F(NodeRequestTest, ATypedAgentChainsItsModifiersIntoItsOperation) {
  node_.script("kxgprobe", "probe", {KXBScriptedNode::Behaviour::Answer, "<answer><value>42</value></answer>", {}});
  std::string value;
  KXBProbeAgent agent(kSlave, access_);
  EXPECT_EQ(agent.timeout(5, true).probe(&value), 0);  // no handler: the call waits
  EXPECT_EQ(value, "42");
  // The context can still be read after the call and keeps the time-out that was set for it.
  EXPECT_EQ(agent.getContext()->timeoutSeconds, 5);
  ASSERT_EQ(node_.calls().size(), 1u);
  EXPECT_EQ(node_.calls()[0], "<probe operator=\"kxgprobe\"><argument>what</argument></probe>");

  boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
  KXBProbeAgent async(kSlave, access_);
  // Filled by the reader before the handler hears ok, so it is complete once waitForOutcome
  // returns, though probe itself returned earlier.
  std::string later;
  EXPECT_EQ(async.async(handler, "").probe(&later), 0);
  EXPECT_EQ(handler->waitForOutcome(), 0);
  EXPECT_EQ(later, "42");
}

// Needs no node or loop: the agent has no provider and only its stored values are looked at.
TEST(RequestAgentModifiersTest, ModifiersChainOnOneRequestAndStoreTheirValues) {
  KXBRawRequestAgent agent(kSlave, nullptr);
  boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
  // Each modifier returns the agent it was called on, not a copy; the address comparison below
  // proves it for the whole chain.
  KXBRawRequestAgent& same = agent.timeout(30, true).remote("node-7", false).priority(3).progress(true).async(handler, "");
  EXPECT_EQ(&same, &agent);
  KXBRequestContextSP context = agent.getContext();
  EXPECT_EQ(context->timeoutSeconds, 30);
  EXPECT_TRUE(context->timeoutFlag);
  EXPECT_EQ(context->remoteAddress, "node-7");
  EXPECT_FALSE(context->remoteFlag);
  EXPECT_EQ(context->priority, 3);
  EXPECT_TRUE(context->progress);
  EXPECT_FALSE(context->synchronous);
  EXPECT_TRUE(context->name.empty());  // an empty name sets none
  // The context was fetched before this call and yet shows its effect: it is shared with the
  // agent, and a later modifier overwrites what an earlier one set.
  agent.sync(handler, "named");
  EXPECT_TRUE(context->synchronous);
  EXPECT_EQ(context->name, "named");
  // A command name that is no element name gives no body, and nothing is sent.
  EXPECT_EQ(agent.beginCommand("not a name", 0, "kxgprobe"), nullptr);
}

TEST(TokenHolderTest, RestoresThePreviousIdentityOnEveryWayOut) {
  const KXBToken before = KXBToken::getCurrent();
  try {
    // Changes the current identity for the length of this scope only.
    KXBTokenHolder asAgent(KXBToken::getAgentToken());
    // The casts compare the tokens as plain KXBSID values.
    EXPECT_EQ(static_cast<const KXBSID&>(KXBToken::getCurrent()), static_cast<const KXBSID&>(KXBToken::getAgentToken()));
    // Leaves by an exception on purpose, so that the identity can come back only through the
    // holder's destructor during unwinding.
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(static_cast<const KXBSID&>(KXBToken::getCurrent()), static_cast<const KXBSID&>(before));
  EXPECT_FALSE(KXBToken::getAgentToken().empty());
}

}  // namespace
}  // namespace KXB
