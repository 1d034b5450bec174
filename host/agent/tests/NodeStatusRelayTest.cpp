// The slaves' status events reach the environment cache and the own node's bus, also after
// the slave's stream broke and came back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEventBus.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBNodeStatusRelay.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBUnixNodeTransport.h"
#include "kxb/KXGEnv.h"

namespace KXB {
namespace {

const KXBEID kSlave{0x5A, 7};
const KXBEID kContainer{0x5A, 0x701};

// The inner XML of an event message holding one logged status event.
std::string statusEventXml(int state) {
  KXBEnvStatusEvent event;
  event.eid = kContainer;
  event.parent = kSlave;
  event.newStatus = KXBEnvStatus(state);
  KXBMessage message("events");
  EXPECT_EQ(KXBEnvStatusEvent::writeMessage(message, event), 0);
  const std::string text = message.toText();
  // Cuts the 8 characters of the opening tag from the front and, as the length is 17 less than the
  // whole, the 9 of the closing tag from the end. This holds only while toText() writes both tags
  // bare, without attributes or a declaration before them.
  return text.substr(std::string("<events>").size(), text.size() - std::string("<events></events>").size());
}

class CountingTask : public KXBTaskHandlerPrototype {
 public:
  void handle(KXBMessage* message) override {
    ++count;
    // Each handled message is released here, so the task keeps nothing but the count.
    message->release();
  }
  void abort(int) override {}
  int count = 0;
};

class NodeStatusRelayTest : public ::testing::Test {
 protected:
  NodeStatusRelayTest() {
    KXBNodeDirectory::instance().addSlave(kSlave, new KXBUnixNodeTransport(node_.socketPath()));
    KXG::KXGEnv container;
    container.setEID(kContainer);
    container.setParentEID(kSlave);
    // State 3 differs from the 6 and 0 that the test sends, so a cached 6 or 0 can only come from
    // an event.
    container.setStatus(KXBEnvStatus(3));
    cache_.putEnv(container);
    busConnection_ = KXBEventBus::local().connect(loop_);
    busConnection_->addSubscription(KXBEnvStatusEvent::subscriptionName, relayed_);
  }
  // The body runs before the members are destroyed, so the relay stops while the loop and cache it
  // was built with still exist.
  ~NodeStatusRelayTest() override {
    relay_.stop();
    busConnection_->close();
    KXBNodeDirectory::instance().shutdown();
  }
  // Runs the loop until done() holds; false when it did not within ten seconds.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the first pass, so one that already holds returns without
    // running the loop.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      loop_.runDue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  int cachedState() { return cache_.getEnv(kContainer)->getStatus(); }

  // Declaration order matters: node_ takes its socket path from folder_, and relay_ is built from
  // loop_ and cache_ and so is destroyed before them.
  KXBTempFolder folder_{"kxbrelay"};
  KXBScriptedNode node_{folder_.file("slave.sock")};
  KXBEventLoop loop_;
  KXBEnvCache cache_;
  boost::intrusive_ptr<KXBEventConnection> busConnection_;
  boost::intrusive_ptr<CountingTask> relayed_{new CountingTask};
  KXBNodeStatusRelay relay_{loop_, cache_};
};

TEST_F(NodeStatusRelayTest, StatusEventsUpdateTheCacheAndReachTheOwnBusAlsoAfterABreak) {
  relay_.start({kSlave});
  ASSERT_TRUE(node_.waitForEventStreams(1));
  node_.sendEvent(KXBEnvStatusEvent::subscriptionName, statusEventXml(6));
  ASSERT_TRUE(pumpUntil([&] { return cachedState() == 6 && relayed_->count == 1; }));

  node_.endEventStreams();  // the stream breaks; the relay subscribes again at once
  // The second call is the new subscription after the one from start(). The loop has to be pumped
  // for it, which waitForEventStreams() cannot do.
  ASSERT_TRUE(pumpUntil([&] { return node_.calls().size() == 2; }));
  ASSERT_TRUE(node_.waitForEventStreams(1));
  node_.sendEvent(KXBEnvStatusEvent::subscriptionName, statusEventXml(0));
  // The count runs on from the first event, so an event relayed twice would overshoot 2 and time
  // out.
  ASSERT_TRUE(pumpUntil([&] { return cachedState() == 0 && relayed_->count == 2; }));
}

}  // namespace
}  // namespace KXB
