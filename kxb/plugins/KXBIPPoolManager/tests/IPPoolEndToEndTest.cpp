// IP pools through the real kxbagent (with KXBIPPoolManager) and the real kxbctl: make a
// pool, allocate from it, see the usage, release; the steps of the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;

class IPPoolEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(database_.settings(), {"KXBIPPoolManager"},
                            dataSection("ip_poolm", "<default_allocation_timeout>300</default_allocation_timeout>")));
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("ip_poolm", command, body);
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbippool"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(IPPoolEndToEndTest, MakeAPoolAllocateAndRelease) {
  const KXB::KXBProgramRun created = ctl(
      "create_ip_pool",
      "<body><_1657><_1011>lab</_1011><_1658>255.255.255.0</_1658><_1660>192.0.2.1</_1660>"
      "<_1667><_1662><_1663>192.0.2.10</_1663><_1665>255.255.255.248</_1665></_1662></_1667></_1657></body>");
  ASSERT_EQ(created.exitCode, 0) << created.out << created.err << host_->diagnostics();
  const std::string id = valueIn(created.out, "_1010");
  ASSERT_FALSE(id.empty()) << created.out;

  const KXB::KXBProgramRun allocated =
      ctl("allocate_ip", "<body><_1010>" + id + "</_1010><_2173>2</_2173></body>");
  ASSERT_EQ(allocated.exitCode, 0) << allocated.out << allocated.err;
  EXPECT_THAT(allocated.out, HasSubstr("<_1262>192.0.2.10</_1262>"));
  EXPECT_THAT(allocated.out, HasSubstr("<_1262>192.0.2.11</_1262>"));
  EXPECT_THAT(allocated.out, HasSubstr("<_1660>192.0.2.1</_1660>"));

  const KXB::KXBProgramRun usage = ctl("get_ip_pool_usage", "<body><_1010>" + id + "</_1010><_2178/></body>");
  ASSERT_EQ(usage.exitCode, 0) << usage.out << usage.err;
  EXPECT_EQ(valueIn(usage.out, "_2174"), "6");  // .10 to .15
  EXPECT_EQ(valueIn(usage.out, "_2175"), "4");
  // The configured default lease, less the real seconds the host took since.
  const int left = std::atoi(valueIn(usage.out, "_2177").c_str());
  EXPECT_TRUE(left > 240 && left <= 300) << usage.out;

  const KXB::KXBProgramRun released = ctl("release_ip", "<body><_1262>192.0.2.10</_1262></body>");
  EXPECT_EQ(released.exitCode, 0) << released.out << released.err;
  const KXB::KXBProgramRun twice = ctl("release_ip", "<body><_1262>192.0.2.10</_1262></body>");
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_THAT(twice.out + twice.err, HasSubstr("Object does not exists in database: can't release ip address :"));
}

}  // namespace
