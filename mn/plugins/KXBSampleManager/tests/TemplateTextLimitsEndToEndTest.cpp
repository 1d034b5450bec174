// Every text a template keeps in its own rows (a machine's settings, its devices', a
// container's settings, interfaces, features and capabilities, the listed settings), through
// the real kxbagent and kxbctl: at its column's limit it is stored (all of a kind's texts at
// their limits in one template); one character or byte more is the client's mistake,
// answered 400 naming the setting and the limit, with nothing stored and no error line in
// the host's log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

// One text setting of a template: where its value goes ("@" in xml), in a list element of
// the configuration (list) or at its top (list empty).
struct Setting {
  std::string type;
  std::string field;  // as the answer names it
  std::size_t limit;  // its column's
  std::string list;
  std::string xml;
};

// The settings' XML with each value beyond characters or bytes past its limit; the items of
// one list go into one list element.
std::string settingsXml(const std::vector<const Setting*>& settings, std::size_t beyond) {
  std::string top;
  std::map<std::string, std::string> lists;  // list element -> its items
  for (const Setting* s : settings) {
    std::string xml = s->xml;
    xml.replace(xml.find('@'), 1, repeated(s->field == "VNCPassword" ? kVncWord : "t", s->limit + beyond));
    (s->list.empty() ? top : lists[s->list]) += xml;
  }
  for (const auto& [list, items] : lists) top += "<" + list + ">" + items + "</" + list + ">";
  return top;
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
  const auto item = [](const std::string& fields) { return "<Item>" + fields + "</Item>"; };
  const auto entry = [](const std::string& fields) { return "<Entry>" + fields + "</Entry>"; };
  const auto device = [](const std::string& kind, const std::string& fields) {
    return "<Device><Kind>" + kind + "</Kind><DeviceType>10</DeviceType>" + fields + "</Device>";
  };
  const std::vector<Setting> settings = {
      {machine, "Icon", kText, "", "<Icon>@</Icon>"},
      {machine, "VNCPassword", kText, "", "<VNCPassword>@</VNCPassword>"},
      {machine, "StartUserLogin", kText, "", "<StartUserLogin>@</StartUserLogin>"},
      {machine, "SystemFlags", kText, "", "<SystemFlags>@</SystemFlags>"},
      {machine, "HomePath", kText, "", "<HomePath>@</HomePath>"},
      {machine, "OriginSample", kText, "", "<OriginSample>@</OriginSample>"},
      {machine, "VNCNetworkInterface", kText, "", "<VNCNetworkInterface>@</VNCNetworkInterface>"},
      {machine, "device's ImagePath", kText, "Devices", device("hard_disk", "<ImagePath>@</ImagePath>")},
      {machine, "device's ImageLocation", kText, "Devices", device("hard_disk", "<ImageLocation>@</ImageLocation>")},
      {machine, "device's Text", kText, "Devices", device("hard_disk", "<Text>@</Text>")},
      {machine, "device's Value1", kText, "Devices", device("sound", "<Value1>@</Value1>")},
      {machine, "device's Name", kVarchar, "Devices", device("network", "<Name>@</Name>")},
      {machine, "device's Text3", kText, "Devices", device("network", "<Name>n</Name><Text3>@</Text3>")},
      {machine, "device's Text4", kText, "Devices", device("network", "<Name>n</Name><Text4>@</Text4>")},
      {machine, "NameServers", kVarchar, "NameServers", item("@")},
      {machine, "SearchDomains", kVarchar, "SearchDomains", item("@")},
      {machine, "OfflineServices", kVarchar, "OfflineServices", item("@")},
      {machine, "QoSes Name", kVarchar, "QoSes", item("<Name>@</Name><Plain>1</Plain>")},
      {container, "NetfilterMode", kShortName, "", "<NetfilterMode>@</NetfilterMode>"},
      {container, "SLMMode", kShortName, "", "<SLMMode>@</SLMMode>"},
      {container, "OriginSample", kVarchar, "", "<OriginSample>@</OriginSample>"},
      {container, "NetVEths Name", kVarchar, "NetVEths", item("<Name>@</Name>")},
      {container, "NetVEths SecondText", kText, "NetVEths", item("<Name>n</Name><SecondText>@</SecondText>")},
      {container, "Features Name", kVarchar, "Features", entry("<Name>@</Name><Value>1</Value>")},
      {container, "Features Value", kText, "Features", entry("<Name>n</Name><Value>@</Value>")},
      {container, "DevNodes Name", kVarchar, "DevNodes", entry("<Name>@</Name><Value>rw</Value>")},
      {container, "Capabilities Name", kVarchar, "Capabilities", item("<Name>@</Name><On>true</On>")},
      {container, "WinsServers", kVarchar, "WinsServers", item("@")},
  };
  // One past its limit, each alone: refused before anything is written.
  int refusedCount = 0;
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.type + " " + s.field);
    const KXB::KXBProgramRun refused = add(s.type, "over" + std::to_string(refusedCount++), settingsXml({&s}, 1));
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_THAT(refused.out, HasSubstr("<code>400</code>")) << refused.out;
    EXPECT_THAT(refused.out, HasSubstr("Invalid request: The template's " + s.field + " is longer than " +
                                       std::to_string(s.limit) + (s.limit == kText ? " bytes" : " characters")))
        << refused.out;
  }
  // At their limits, all of a kind in one template: stored.
  for (const std::string& type : {machine, container}) {
    SCOPED_TRACE(type);
    std::vector<const Setting*> ofKind;
    for (const Setting& s : settings)
      if (s.type == type) ofKind.push_back(&s);
    const KXB::KXBProgramRun stored = add(type, "fits-" + type, settingsXml(ofKind, 0));
    ASSERT_EQ(stored.exitCode, 0) << stored.out << stored.err << host_->diagnostics();
    const std::string id = valueIn(stored.out, "_1010");
    EXPECT_THAT(host_.ctl("sample_manager", "get", "<body><_1010>" + id + "</_1010></body>").out,
                HasSubstr("<Name>fits-" + type + "</Name>"));
  }
  EXPECT_THAT(host_.ctl("sample_manager", "get", "<body/>").out, Not(HasSubstr("<Name>over")));
  EXPECT_THAT(host_->errorLogLines(), IsEmpty());
  EXPECT_THAT(host_->diagnostics(), Not(HasSubstr(kVncWord + kVncWord)));
}

}  // namespace
}  // namespace template_texts_e2e
