// Names a client gives are kept byte for byte, through the real host and kxbctl: two names
// that differ only in trailing blanks are two names, each stored and read back with its own
// value, and neither overwrites the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "EndToEndRequests.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;

// A printed answer without the blanks between its elements (the text inside them stays).
std::string compact(const std::string& printed) {
  std::string out;
  for (std::size_t at = 0; at < printed.size();) {
    const std::size_t close = printed.find('>', at);
    if (close == std::string::npos) return out + printed.substr(at);
    out += printed.substr(at, close + 1 - at);
    at = close + 1;
    const std::size_t next = printed.find_first_not_of(" \n", at);
    if (next != std::string::npos && printed[next] == '<') at = next;
  }
  return out;
}

class TrailingBlankNamesEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay", "KXBSampleManager"})); }

  KXBProgramRun ok(const char* operatorId, const char* command, const std::string& body) {
    const KXBProgramRun run = host_.ctl(operatorId, command, body);
    EXPECT_EQ(run.exitCode, 0) << operatorId << " " << command << ": " << run.out << run.err;
    return run;
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbblanks"};
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(TrailingBlankNamesEndToEndTest, ANodesSettingsThatDifferInTrailingBlanksAreTwoSettings) {
  using EndToEnd::nodeBody;
  using EndToEnd::setting;
  // One call each, as two clients would send them, then both in one call.
  ok("management_node", "set_hn_settings", nodeBody(setting("t", "one")));
  ok("management_node", "set_hn_settings", nodeBody(setting("t ", "two")));
  ok("management_node", "set_hn_settings", nodeBody(setting("u", "three") + setting("u  ", "four")));

  const std::string got = compact(ok("management_node", "get_hn_settings", nodeBody()).out);
  for (const auto& [name, value] :
       {std::pair<const char*, const char*>{"t", "one"}, {"t ", "two"}, {"u", "three"}, {"u  ", "four"}})
    EXPECT_THAT(got, HasSubstr("<_1010>" + std::string(name) + "</_1010><_1018>" + value + "</_1018>"))
        << "'" << name << "'";
}

TEST_F(TrailingBlankNamesEndToEndTest, AContainerTemplatesCapabilitiesThatDifferInTrailingBlanksAreTwo) {
  const std::string added =
      ok("sample_manager", "add",
         "<body><_2291><_1010>00000000-0000-0000-0000-000000000000</_1010><configuration><Type>taluvenco</Type>"
         "<Name>web</Name><OS><Platform>Linux</Platform></OS><Capabilities>"
         "<Item><Name>NET_ADMIN</Name><On>true</On></Item><Item><Name>NET_ADMIN </Name><On>false</On></Item>"
         "</Capabilities></configuration></_2291></body>")
          .out;
  const std::string got = compact(ok("sample_manager", "get", "<body/>").out);
  EXPECT_THAT(got, HasSubstr("<Name>NET_ADMIN</Name><On>true</On>")) << added;
  EXPECT_THAT(got, HasSubstr("<Name>NET_ADMIN </Name><On>false</On>")) << added;
}

}  // namespace
}  // namespace KXB
