// Every text a template keeps in its own rows (a machine's settings, its devices', a
// container's settings, interfaces, features and capabilities, the listed settings), through
// the real kxbagent and kxbctl: at its column's limit it is stored; one character or byte
// more is the client's mistake, answered 400 naming the setting and the limit, with nothing
// stored and no error line in the host's log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestShares.h"

namespace template_texts_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using KXB::EndToEnd::valueIn;

constexpr std::size_t kText = 65535;     // bytes of a TEXT column
constexpr std::size_t kVarchar = 255;    // characters of a VARCHAR(255) column
constexpr std::size_t kShortName = 64;   // characters of a VARCHAR(64) column
// A VNC password that must never reach the log, whatever its length.
const std::string kVncWord = "vncsecret";

std::string repeated(const std::string& word, std::size_t length) {
  std::string text;
  while (text.size() < length) text += word;
  return text.substr(0, length);
}

class TemplateTextLimitsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(database_.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
                            dataSection("disk_image_library",
                                        "<smb_port>" + std::to_string(shares_.clientSettings().port) + "</smb_port>")));
    // Machine templates go to the Library Template Storage: a share flagged 0x8, online.
    const KXB::KXBProgramRun storage = host_.ctl(
        "disk_image_library", "add_file_share",
        "<body><_2251><_1011>templates</_1011><_2252>" + shares_.userPath() + "</_2252><_2253>" + shares_.user() +
            "</_2253><_2254>" + shares_.password() + "</_2254><_2257>8</_2257></_2251><_1495>false</_1495></body>");
    ASSERT_EQ(storage.exitCode, 0) << storage.out << storage.err << host_->diagnostics();
    ASSERT_EQ(valueIn(host_.ctl("disk_image_library", "update_file_share_status",
                                "<body><_1010>" + valueIn(storage.out, "_1010") + "</_1010></body>")
                          .out,
                      "_1192"),
              "0");
  }

  KXB::KXBProgramRun add(const std::string& type, const std::string& name, const std::string& settings) {
    return host_.ctl("sample_manager", "add",
                     "<body><_2291><_1010>00000000-0000-0000-0000-000000000000</_1010><configuration><Type>" + type +
                         "</Type><Name>" + name + "</Name><Architecture>x86_64</Architecture>" + settings +
                         "</configuration></_2291></body>");
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTestShares shares_;
  KXB::KXBTempFolder folder_{"kxbtemplatetexts"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(TemplateTextLimitsEndToEndTest, ATextOfATemplatesOwnRowsIsStoredAtItsLimitAndRefusedBeyondIt) {
  const std::string machine = "hemiradix";
  const std::string container = "taluvenco";
  // Each setting's XML, "@" standing for the value.
  const auto element = [](const std::string& name) { return "<" + name + ">@</" + name + ">"; };
  const auto item = [](const std::string& list, const std::string& fields) {
    return "<" + list + "><Item>" + fields + "</Item></" + list + ">";
  };
  const auto entry = [](const std::string& map, const std::string& fields) {
    return "<" + map + "><Entry>" + fields + "</Entry></" + map + ">";
  };
  const auto device = [](const std::string& kind, const std::string& fields) {
    return "<Devices><Device><Kind>" + kind + "</Kind><DeviceType>10</DeviceType>" + fields + "</Device></Devices>";
  };
  const struct {
    std::string type;
    std::string field;
    std::size_t limit;
    std::string setting;
  } cases[] = {
      {machine, "Icon", kText, element("Icon")},
      {machine, "VNCPassword", kText, element("VNCPassword")},
      {machine, "StartUserLogin", kText, element("StartUserLogin")},
      {machine, "SystemFlags", kText, element("SystemFlags")},
      {machine, "HomePath", kText, element("HomePath")},
      {machine, "OriginSample", kText, element("OriginSample")},
      {machine, "VNCNetworkInterface", kText, element("VNCNetworkInterface")},
      {machine, "device's ImagePath", kText, device("hard_disk", element("ImagePath"))},
      {machine, "device's ImageLocation", kText, device("hard_disk", element("ImageLocation"))},
      {machine, "device's Text", kText, device("hard_disk", element("Text"))},
      {machine, "device's Value1", kText, device("sound", element("Value1"))},
      {machine, "device's Name", kVarchar, device("network", element("Name"))},
      {machine, "device's Text3", kText, device("network", "<Name>n</Name>" + element("Text3"))},
      {machine, "device's Text4", kText, device("network", "<Name>n</Name>" + element("Text4"))},
      {machine, "NameServers", kVarchar, item("NameServers", "@")},
      {machine, "SearchDomains", kVarchar, item("SearchDomains", "@")},
      {machine, "OfflineServices", kVarchar, item("OfflineServices", "@")},
      {machine, "QoSes Name", kVarchar, item("QoSes", element("Name") + "<Plain>1</Plain>")},
      {container, "NetfilterMode", kShortName, element("NetfilterMode")},
      {container, "SLMMode", kShortName, element("SLMMode")},
      {container, "OriginSample", kVarchar, element("OriginSample")},
      {container, "NetVEths Name", kVarchar, item("NetVEths", element("Name"))},
      {container, "NetVEths SecondText", kText, item("NetVEths", "<Name>n</Name>" + element("SecondText"))},
      {container, "Features Name", kVarchar, entry("Features", element("Name") + "<Value>1</Value>")},
      {container, "Features Value", kText, entry("Features", "<Name>n</Name>" + element("Value"))},
      {container, "DevNodes Name", kVarchar, entry("DevNodes", element("Name") + "<Value>rw</Value>")},
      {container, "Capabilities Name", kVarchar, item("Capabilities", element("Name") + "<On>true</On>")},
      {container, "WinsServers", kVarchar, item("WinsServers", "@")},
  };
  const auto holding = [](std::string setting, const std::string& value) {
    return setting.replace(setting.find('@'), 1, value);
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.field);
    const std::string unit = c.limit == kText ? " bytes" : " characters";
    const std::string word = c.field == "VNCPassword" ? kVncWord : "t";
    const KXB::KXBProgramRun refused =
        add(c.type, "over" + std::to_string(made), holding(c.setting, repeated(word, c.limit + 1)));
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_THAT(refused.out, HasSubstr("<code>400</code>")) << refused.out;
    EXPECT_THAT(refused.out, HasSubstr("Invalid request: The template's " + c.field + " is longer than " +
                                       std::to_string(c.limit) + unit))
        << refused.out;

    const std::string name = "fits" + std::to_string(made++);
    const KXB::KXBProgramRun stored = add(c.type, name, holding(c.setting, repeated(word, c.limit)));
    ASSERT_EQ(stored.exitCode, 0) << stored.out << stored.err << host_->diagnostics();
    const std::string id = valueIn(stored.out, "_1010");
    EXPECT_THAT(host_.ctl("sample_manager", "get", "<body><_1010>" + id + "</_1010></body>").out,
                HasSubstr("<Name>" + name + "</Name>"));
  }
  // Only the templates at the limit were stored.
  EXPECT_THAT(host_.ctl("sample_manager", "get", "<body/>").out, Not(HasSubstr("<Name>over")));
  EXPECT_THAT(host_->errorLogLines(), IsEmpty());
  EXPECT_THAT(host_->diagnostics(), Not(HasSubstr(kVncWord + kVncWord)));
}

}  // namespace
}  // namespace template_texts_e2e
