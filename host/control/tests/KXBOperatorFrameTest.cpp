// The operator frame without threads: command tables, factory registration, the
// instances a factory makes, configuration holding.
#include <gtest/gtest.h>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorDemandPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBOperatorRegistry.h"

namespace KXB {
namespace {

class TwoCommandOperator : public KXBOperatorAsyncPrototype {
 public:
  TwoCommandOperator() {
    // Four rows make three commands: the repeated name is ignored together with its 7s, and the
    // empty name becomes a key of its own.
    const CommandEntry entries[] = {
        {"first", method(&TwoCommandOperator::first, 100, 0)},
        {"second", method(&TwoCommandOperator::second)},
        {"first", method(&TwoCommandOperator::second, 7, 7)},  // repeated: the first one stays
        {"", KXBOpMethodInfo{}},
    };
    addCommands(entries);
  }
  void first(KXBMessageIterator*, KXBMessageIterator*) {}
  void second(KXBMessageIterator*, KXBMessageIterator*) {}

  // reconfigure of an operator with settings, as the frame prescribes it.
  int reconfigure() override {
    // Empty when no configuration is held or when it has no section for this operator's id.
    // Returning here leaves the settings as they were.
    const auto section = configurationSection();
    if (!section) return 0;
    // Once the section exists, a missing key sets 0; the earlier value does not survive.
    readSetting(*section, "timeout", timeout);
    // The base is named explicitly because a plain reconfigure() would call this method again
    // without end.
    return KXBOperatorFunctionalPrototype::reconfigure();
  }
  // A value that none of the test configurations carries, so an untouched setting can be
  // recognised.
  int timeout = -1;
};

class OnDemandOperator : public KXBOperatorDemandPrototype {};

TEST(CommandTable, HoldsEveryCommandOnceAndTheEmptyTerminator) {
  boost::intrusive_ptr<TwoCommandOperator> op(new TwoCommandOperator);
  const auto& commands = op->commands();
  ASSERT_EQ(commands.size(), 3u);
  ASSERT_EQ(commands.count(""), 1u);
  // The terminator can be looked up like a command but has no handler, so whoever looks one up
  // must check before calling.
  EXPECT_EQ(commands.at("").handler, nullptr);
  EXPECT_EQ(commands.at("first").first, 100);
  // The table stores handlers as member pointers of the base class, so the derived one is cast to
  // that type before comparing.
  EXPECT_EQ(commands.at("first").handler,
            static_cast<KXBOperatorFunctionalPrototype::Handler>(&TwoCommandOperator::first));
  EXPECT_EQ(commands.at("second").first, 0);
}

TEST(OperatorFactory, RegistersItsIdForItsLifetimeAndTheFirstHolderKeepsIt) {
  KXBOperatorRegistry& registry = KXBOperatorRegistry::instance();
  {
    // The registration hangs on this handle and ends with the enclosing block, which the last
    // check relies on.
    KXBOpFactoryHandle factory = newOperatorFactory<TwoCommandOperator, int, 1, 1, 1, true>("frame_reg", 2245, 10);
    EXPECT_TRUE(registry.contains("frame_reg"));
    EXPECT_EQ(factory->getHostInteger(), 10);
    {
      // A second factory for a taken id is still created; only isRegistered() tells that it lost.
      KXBOpFactoryHandle second = newOperatorFactory<OnDemandOperator, 1, 1, 1, true>("frame_reg", "", 10);
      EXPECT_FALSE(second->isRegistered());
    }
    EXPECT_TRUE(registry.contains("frame_reg"));  // the duplicate's end did not remove it
  }
  EXPECT_FALSE(registry.contains("frame_reg"));
}

TEST(OperatorFactory, InstancesCarryIdNamespaceAndAccesserKind) {
  // A number as namespace comes back from getNamespaceID(). The pooled factory below is given a
  // text instead, so its number stays 0.
  KXBOpFactoryHandle single = newOperatorFactory<TwoCommandOperator, int, 1, 1, 1, true>("frame_single", 2245, 10);
  KXBOperatorHandle op = single->newOperator();
  EXPECT_EQ(op->getID(), "frame_single");
  EXPECT_EQ(op->getNamespaceID(), 2245);
  EXPECT_TRUE(op->isSingleAccesser());

  KXBOpFactoryHandle pooled =
      newOperatorFactory<OnDemandOperator, const char*, 10, 20, 4, true>("frame_pooled", "", 10);
  KXBOperatorHandle pooledOp = pooled->newOperator();
  EXPECT_FALSE(pooledOp->isSingleAccesser());
  EXPECT_EQ(pooledOp->getNamespaceID(), 0);
  EXPECT_EQ(pooledOp->getNamespaceURI(), "");

  // The factory returns the general handle type, so a cast shows which kind was made: a pool for
  // the demand operator, a single one for the async operator.
  KXBAccesserHandle accesser = pooled->newAccesser(pooledOp);
  EXPECT_NE(dynamic_cast<KXBAccesserPoolPrototype*>(accesser.get()), nullptr);
  EXPECT_EQ(accesser->workerCount(), 0u);  // workers start with the first request
  // Stopped although no worker ever started, so stop() has to cope with an idle accesser.
  accesser->stop();
  KXBAccesserHandle singleAccesser = single->newAccesser(op);
  EXPECT_NE(dynamic_cast<KXBAccesserSinglePrototype*>(singleAccesser.get()), nullptr);
  singleAccesser->stop();
}

TEST(OperatorConfiguration, HoldsACopyAndReadsItsSection) {
  boost::intrusive_ptr<TwoCommandOperator> op(new TwoCommandOperator);
  // The section is found by this id, so it must be set before reconfigure(): the settings stand
  // under data, then frame_cfg, then configuration.
  op->setID("frame_cfg");
  KXBMessage configuration;
  ASSERT_EQ(configuration.fromText("<config><data><frame_cfg><configuration><timeout>30</timeout>"
                                   "</configuration></frame_cfg></data></config>"),
            0);

  EXPECT_EQ(op->reconfigure(), 0);  // nothing held: no crash, nothing changes
  EXPECT_EQ(op->timeout, -1);

  op->setConfiguration(&configuration);
  configuration.clear();  // the operator holds its own copy
  ASSERT_NE(op->getConfiguration(), nullptr);
  EXPECT_EQ(op->reconfigure(), 0);
  EXPECT_EQ(op->timeout, 30);

  KXBMessage withoutKey;
  ASSERT_EQ(withoutKey.fromText("<c><data><frame_cfg><configuration/></frame_cfg></data></c>"), 0);
  op->setConfiguration(&withoutKey);
  op->reconfigure();
  EXPECT_EQ(op->timeout, 0);  // section present, key absent: 0

  KXBMessage otherSection;
  ASSERT_EQ(otherSection.fromText("<c><data><other><configuration><timeout>5</timeout></configuration>"
                                  "</other></data></c>"),
            0);
  // Set by hand so that "unchanged" can be told from both the 0 of a missing key and the 5 in the
  // other operator's section.
  op->timeout = 12;
  op->setConfiguration(&otherSection);
  op->reconfigure();
  EXPECT_EQ(op->timeout, 12);  // no section for this id: unchanged

  // Null drops the copy held so far instead of keeping the last one.
  op->setConfiguration(nullptr);
  EXPECT_EQ(op->getConfiguration(), nullptr);
}

TEST(OperatorConfiguration, EveryHeldMessageRefreshesTheOwnIdAndNullDoesNot) {
  boost::intrusive_ptr<TwoCommandOperator> op(new TwoCommandOperator);
  EXPECT_EQ(op->getEID(), EID_LOCAL);
  KXBMessage withId, withoutId;
  ASSERT_EQ(withId.fromText("<c><data><eid>3f2504e0-4f89-11d3-9a0c-0305e82c3301</eid></data></c>"), 0);
  ASSERT_EQ(withoutId.fromText("<c><data/></c>"), 0);
  KXBEID expected;
  ASSERT_TRUE(expected.fromString("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));

  struct Step {
    const KXBMessage* configuration;
    unsigned updates;  // updateEID calls so far
    KXBEID eid;
  };
  // The steps build on each other with one operator, so updates is a running total: 1, 1, 2, 2.
  // The id found in the first step has to last through the other three.
  const Step steps[] = {
      {&withId, 1, expected},
      {nullptr, 1, expected},     // null: no refresh, the id stays
      {&withoutId, 2, expected},  // no key: refreshed, the id stays (updateEID(false))
      {nullptr, 2, expected},
  };
  for (const Step& step : steps) {
    op->setConfiguration(step.configuration);
    EXPECT_EQ(op->eidUpdateCount(), step.updates);
    EXPECT_EQ(op->getEID(), step.eid);
  }
  // The last step left no configuration held, so there is no key to read. With true the id falls
  // back to the local one, where false kept the old id.
  op->updateEID(true);  // a reset without the key returns to the local id
  EXPECT_EQ(op->getEID(), EID_LOCAL);
}

}  // namespace
}  // namespace KXB
