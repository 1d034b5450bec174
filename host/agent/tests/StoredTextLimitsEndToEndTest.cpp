// A text the store cannot hold is the client's mistake on every operator, through the real
// host and kxbctl: 400 naming the field and its limit (the limit of the column that keeps
// it), nothing stored, and no error line in the host's log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string share(const std::string& fields) {
  return "<body><_2251>" + fields + "</_2251><_1495>false</_1495></body>";
}

std::string pool(const std::string& fields) {
  return "<body><_1657>" + fields +
         "<_1658>255.255.255.0</_1658><_1667><_1662><_1663>192.0.2.10</_1663><_1665>255.255.255.248</_1665>"
         "</_1662></_1667></_1657></body>";
}

std::string containerTemplate(const std::string& settings) {
  return "<body><_2291><_1010>00000000-0000-0000-0000-000000000000</_1010><configuration><Type>taluvenco</Type>" +
         settings + "<OS><Platform>Linux</Platform></OS></configuration></_2291></body>";
}

class StoredTextLimitsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.start(EndToEnd::agentConfig(database_.settings(),
                                      {"MNRelay", "KXBDiskImageLibrary", "KXBIPPoolManager", "KXBSampleManager"}));
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbtextlimits"};
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(StoredTextLimitsEndToEndTest, ATextItsColumnCannotHoldIsRefusedNamingTheFieldAndItsLimit) {
  const std::string path = "<_2252>\\\\127.0.0.1\\share</_2252>";
  struct Case {
    const char* operatorId;
    const char* command;
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"disk_image_library", "add_file_share", share("<_1011>" + std::string(70000, 'n') + "</_1011>" + path),
       "name of file share is longer than 65535 bytes"},
      {"disk_image_library", "add_file_share", share("<_1011>s</_1011>" + path + "<_2253>" + std::string(70000, 'u') +
                                                     "</_2253><_2254>pw</_2254>"),
       "user of file share is longer than 65535 bytes"},
      {"disk_image_library", "add_file_share",
       share("<_1011>s</_1011><_2252>\\\\127.0.0.1\\" + std::string(1100, 'p') + "</_2252>"),
       "path of file share is longer than 1024 characters"},
      {"ip_poolm", "create_ip_pool", pool("<_1011>" + std::string(300, 'p') + "</_1011>"),
       "name of ip_pool is longer than 255 characters"},
      {"sample_manager", "add", containerTemplate("<Name>" + std::string(300, 't') + "</Name>"),
       "The template's Name is longer than 255 characters"},
      {"sample_manager", "add", containerTemplate("<Name>t</Name><Architecture>" + std::string(100, 'a') +
                                                  "</Architecture>"),
       "The template's Architecture is longer than 64 characters"},
      {"sample_manager", "add",
       containerTemplate("<Name>t</Name><Description>" + std::string(70000, 'd') + "</Description>"),
       "The template's Description is longer than 65535 bytes"},
      // A setting of the template's own kind that does not read is refused by its name.
      {"sample_manager", "add", containerTemplate("<Name>t</Name><Veid>many</Veid>"),
       "The template's Veid holds a value that can't be stored"},
      {"management_node", "set_hn_settings",
       "<body><_1866>3f2504e0-4f89-11d3-9a0c-0305e82c3301</_1866><_1017><_1010>" + std::string(256, 'n') +
           "</_1010><_1018>v</_1018></_1017></body>",
       "a setting's name is longer than 255 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operatorId) + " " + c.command + ": " + c.text);
    const KXBProgramRun run = host_.ctl(c.operatorId, c.command, c.body);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("<code>400</code>"));
    EXPECT_THAT(run.out, HasSubstr("Invalid request: " + c.text));
  }

  // Nothing was stored: no share, no pool, no template to list.
  EXPECT_THAT(host_.ctl("disk_image_library", "list_file_shares", "<body/>").out, Not(HasSubstr("_1010")));
  EXPECT_THAT(host_.ctl("ip_poolm", "list_ip_pool", "<body/>").out, Not(HasSubstr("_1657")));
  EXPECT_THAT(host_.ctl("sample_manager", "get", "<body/>").out, Not(HasSubstr("_2291")));
  // A client's mistake is no error of the host.
  EXPECT_THAT(host_->errorLogLines(), IsEmpty());
}

}  // namespace
}  // namespace KXB
