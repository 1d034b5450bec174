// Reads of the "policym" operator while a change's computation of effective policies is in
// progress, through the real kxbagent and the real kxbctl: the computation is held at a row
// lock the test takes (one object of the subtree it writes), and every read answers
// meanwhile from what is committed; the change lands once the lock goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "PolicyObjectRows.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASGuid.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using KXB::EndToEnd::valueIn;

class PolicyReadBesideComputationEndToEndTest : public ::testing::Test {
 protected:
  // A node and a container below it.
  const KXB::KXBGUID kNode{0x0a1b2c3d00004000ULL, 0x8000000000000003ULL};
  const KXB::KXBGUID kContainer{0x0a1b2c3d00004000ULL, 0x8000000000000011ULL};

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) const {
    return host_.ctl("policym", command, body);
  }
  std::string addPolicy(const std::string& name, const std::string& value) {
    const KXB::KXBProgramRun added =
        ctl("add_policy", "<body><_1197><_1011>" + name + "</_1011><_2284><_2286><_2287>zone</_2287><_2288>" + value +
                              "</_2288></_2286></_2284></_1197></body>");
    EXPECT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
    return valueIn(added.out, "_1010");
  }
  KXB::KXBProgramRun assign(const KXB::KXBGUID& object, const std::string& policy) const {
    return ctl("set_policy_assignment", "<body><_1010>" + object.toString() + "</_1010><_2278><_1010>" + policy +
                                            "</_1010><_2281>1</_2281></_2278></body>");
  }
  std::string effective(const KXB::KXBGUID& object) const {
    return ctl("get_effective_policy", "<body><_2285>" + object.toString() + "</_2285></body>").out;
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbpolicyread"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

// Transactions of this test's database that wait for a row lock now. The server refreshes
// its transaction list only when nobody read it for 100 ms, hence a pause between reads.
std::uint64_t lockWaits(KXB::KXBRdbmsTran& tran) {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tran->Execute("DELETE FROM LockWaitProbe");
  return tran->Execute(
      "INSERT INTO LockWaitProbe SELECT 1 FROM information_schema.INNODB_TRX t JOIN information_schema.PROCESSLIST p "
      "ON p.ID = t.trx_mysql_thread_id WHERE t.trx_state = 'LOCK WAIT' AND p.DB = DATABASE()");
}

TEST_F(PolicyReadBesideComputationEndToEndTest, ReadsAnswerFromWhatIsCommittedWhileAChangeComputes) {
  KXB::testing::insertObjectRow(kNode, 1);
  KXB::testing::insertObjectRow(kContainer, 2, kNode);
  host_.start(KXB::EndToEnd::agentConfig(database_.settings(), {"KXBPolicyManager"}, "<data/>"));
  const std::string first = addPolicy("first", "first-zone");
  const std::string second = addPolicy("second", "second-zone");
  ASSERT_EQ(assign(kNode, first).exitCode, 0) << host_->diagnostics();
  ASSERT_THAT(effective(kContainer), HasSubstr("first-zone")) << host_->diagnostics();

  std::future<KXB::KXBProgramRun> change;
  {
    // The container's row, locked: the change's computation waits for it before it writes
    // the container's effective policy. Rolled back at the end of the block, whatever the
    // outcome, so the change can always end.
    KXB::KXBRdbmsTran holder;
    const ASGuid container(KXB::guidToRDBMSGuid(kContainer));
    holder->Execute("CREATE TEMPORARY TABLE LockWaitProbe (n INT)");
    holder->Execute("UPDATE BaseObject SET name = name WHERE id = ?", {container});
    change = std::async(std::launch::async, [&] { return assign(kNode, second); });
    ASSERT_TRUE(KXB::EndToEnd::eventually([&] { return lockWaits(holder) > 0; }, std::chrono::seconds(120)))
        << "the change never waited for the container's row" << host_->diagnostics();

    // Each read while the computation is held: answered, with what was committed before.
    struct Read {
      const char* command;
      std::string body;
      std::string committed;  // in the answer
      std::string computing;  // not in it: what the held change is writing
    };
    const Read reads[] = {
        {"get_effective_policy", "<_2285>" + kContainer.toString() + "</_2285>", "first-zone", "second-zone"},
        {"get_effective_policy", "<_2285>" + kNode.toString() + "</_2285>", "first-zone", "second-zone"},
        {"get_policy_assignment", "<_2285>" + kNode.toString() + "</_2285>", first, second},
        {"get_policy", "<_1010>" + second + "</_1010>", "second-zone", kNode.toString()},
    };
    for (const Read& read : reads) {
      SCOPED_TRACE(std::string(read.command) + " " + read.body);
      const KXB::KXBProgramRun answer = ctl(read.command, "<body>" + read.body + "</body>");
      EXPECT_EQ(answer.exitCode, 0) << answer.out << answer.err;
      EXPECT_THAT(answer.out, HasSubstr(read.committed));
      EXPECT_THAT(answer.out, Not(HasSubstr(read.computing)));
      // Answered while the change still waited, not after it gave up on the lock.
      EXPECT_GT(lockWaits(holder), 0u) << "the change no longer waits: the read was answered after it";
    }
  }
  const KXB::KXBProgramRun changed = change.get();
  EXPECT_EQ(changed.exitCode, 0) << changed.out << changed.err << host_->diagnostics();
  EXPECT_THAT(effective(kContainer), HasSubstr("second-zone"));
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
