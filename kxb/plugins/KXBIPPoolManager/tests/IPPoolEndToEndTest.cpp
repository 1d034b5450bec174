// IP pools through the real kxbagent (with KXBIPPoolManager) and the real kxbctl: make a
// pool, allocate from it, see the usage, release; the steps of the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace {

using ::testing::HasSubstr;

class IPPoolEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const KXB::KXBRdbmsSettings& db = database_.settings();
    std::ofstream(config_) << "<kxbagent><database><socket>" << db.socket << "</socket><user>" << db.user
                           << "</user><database>" << db.database << "</database></database>"
                           << "<libraries><library kind=\"local\">libKXBIPPoolManagerLocal.so</library>"
                           << "<library kind=\"plugin\">KXBIPPoolManager.so</library></libraries>"
                           << "<data><ip_poolm><configuration><default_allocation_timeout>300"
                           << "</default_allocation_timeout></configuration></ip_poolm></data></kxbagent>";
    host_ = std::make_unique<KXB::KXBAgentProcess>(KXB_AGENT_BINARY, config_, state_);
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    const std::string bodyFile = folder_.file("body.xml");
    std::ofstream(bodyFile) << body;
    return KXB::runProgram(KXB_CTL_BINARY, {"--state", state_, "ip_poolm", command, bodyFile});
  }

  static std::string valueIn(const std::string& out, const std::string& element) {
    const auto start = out.find("<" + element + ">");
    const auto end = out.find("</" + element + ">", start);
    if (start == std::string::npos || end == std::string::npos) return "";
    return out.substr(start + element.size() + 2, end - start - element.size() - 2);
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbippool"};
  const std::string config_ = folder_.file("kxbagent.xml");
  const std::string state_ = folder_.file("state");
  std::unique_ptr<KXB::KXBAgentProcess> host_;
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
