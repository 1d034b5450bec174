// A pool that another connection holds for longer than the database waits for a lock, as a
// client of the real kxbagent and kxbctl sees it: every request on that pool answers a code
// of the operator's table, 10300, with a text that says the pool was busy and the request
// may be tried again. The host runs on a database server of the test's own, whose lock wait
// is one second instead of fifty.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBPrivateMariaDb.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASSession.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;

// A database server in the test's folder, gone with the test.
struct ShortLockWaitServer {
  explicit ShortLockWaitServer(const KXB::KXBTempFolder& folder)
      : server(folder.file("db"), {"--innodb-lock-wait-timeout=1"}) {
    server.start();
    KXB::KXBSchema::createDatabase(server.settings(), "kxb");
  }
  ~ShortLockWaitServer() { server.stop(); }
  KXB::KXBRdbmsSettings settings() const { return server.settings("kxb"); }

  KXB::KXBPrivateMariaDb server;
};

class IPPoolBusyEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.start(KXB::EndToEnd::agentConfig(database_.settings(), {"KXBIPPoolManager"})); }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("ip_poolm", command, body);
  }

  KXB::KXBTempFolder folder_{"kxbipbusy"};
  ShortLockWaitServer database_{folder_};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(IPPoolBusyEndToEndTest, RequestsOnAPoolHeldLongerThanTheDatabaseWaitsAnswer10300SayingItWasBusy) {
  const KXB::KXBProgramRun created =
      ctl("create_ip_pool", "<body><_1657><_1011>held</_1011><_1667><_1662><_1663>192.0.2.1</_1663><_1664>"
                            "192.0.2.254</_1664></_1662></_1667></_1657></body>");
  ASSERT_EQ(created.exitCode, 0) << created.out << created.err << host_->diagnostics();
  const std::string pool = valueIn(created.out, "_1010");
  const KXB::KXBProgramRun leased = ctl("allocate_ip", "<body><_1010>" + pool + "</_1010></body>");
  ASSERT_EQ(valueIn(leased.out, "_1262"), "192.0.2.1") << leased.out << leased.err;

  struct Case {
    const char* what;
    const char* command;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"one address of the pool", "allocate_ip", "<body><_1010>" + pool + "</_1010></body>"},
      {"two addresses of the pool", "allocate_ip", "<body><_1010>" + pool + "</_1010><_2173>2</_2173></body>"},
      {"an address of no named pool", "allocate_ip", "<body/>"},
      {"a release of one of its leases", "release_ip", "<body><_1262>192.0.2.1</_1262></body>"},
      {"its usage", "get_ip_pool_usage", "<body><_1010>" + pool + "</_1010></body>"},
  };
  {
    ASSession holder(database_.settings());  // rolled back when it closes
    holder.Execute("START TRANSACTION");
    KXB::KXBGUID id;
    ASSERT_TRUE(id.fromString(pool)) << pool;
    const ASGuid row(KXB::guidToRDBMSGuid(id));
    holder.Execute("SELECT id FROM IPPool WHERE id = ? FOR UPDATE", {row});
    for (const Case& c : cases) {
      const KXB::KXBProgramRun run = ctl(c.command, c.body);
      EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.out << run.err;
      EXPECT_THAT(run.out, HasSubstr("<code>10300</code>")) << c.what;
      EXPECT_THAT(run.out + run.err, HasSubstr("Internal error: an IP pool the request needs was busy"))
          << c.what << ": " << run.out << run.err;
      EXPECT_THAT(run.out + run.err, HasSubstr("the request may be tried again")) << c.what;
    }
    holder.Execute("ROLLBACK");
  }
  // Once the pool is free again, the same requests go through.
  const KXB::KXBProgramRun next = ctl("allocate_ip", "<body><_1010>" + pool + "</_1010></body>");
  EXPECT_EQ(valueIn(next.out, "_1262"), "192.0.2.2") << next.out << next.err;
}

}  // namespace
