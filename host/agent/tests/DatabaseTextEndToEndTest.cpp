// One rule for what the database refuses, through the real host and kxbctl: the client gets
// the operator's code and a text about its own request, never the database's text (tables,
// columns, constraints); a value the store cannot hold is the client's error, named by its
// field; and a refused change stores nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kxb/Base64.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/RdbmsGuid.h"
#include "schema/objects/BaseObject.h"

namespace KXB {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const KXBGUID kContainer(0x0a1b2c3d00004000ULL, 0x8000000000000010ULL);
const KXBGUID kUnknown(0x0a1b2c3d00004000ULL, 0x80000000000000ffULL);

// A request of the virtual server request operator with these properties after the platform.
std::string serverRequest(const std::string& properties) {
  return "<body><_1322><_1421>open</_1421><creation_date>1765958400</creation_date>"
         "<modification_date>1765958400</modification_date><_1262>ci runner</_1262>"
         "<owner><_1026>alice</_1026></owner><_1624><_2105>x86_64</_2105><sample_name>debian-12</sample_name>" +
         properties + "</_1624></_1322></body>";
}

std::string base64(const std::string& bytes) { return Base64::encode(bytes); }

class DatabaseTextEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KXBRdbmsTran tran;
    BaseObject row;
    row.id = guidToRDBMSGuid(kContainer);
    row.type = 2;
    tran->Insert(row);
    tran.commit();
    host_.start(EndToEnd::agentConfig(database_.settings(), {"MNRelay", "KXBPolicyManager"}));
  }

  KXBTestDatabase database_;
  KXBTempFolder folder_{"kxbdbtext"};
  KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(DatabaseTextEndToEndTest, ClientsGetTheOperatorsCodeAndATextAboutTheirRequest) {
  const KXBProgramRun added = host_.ctl("policym", "add_policy", "<body><_1197><_1011>backups</_1011></_1197></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
  const std::string policy = EndToEnd::valueIn(added.out, "_1010");
  const auto assignment = [&](const std::string& id) {
    return "<body><_1010>" + kContainer.toString() + "</_1010><_2278><_1010>" + id + "</_1010><_2281>0</_2281></_2278></body>";
  };
  ASSERT_EQ(host_.ctl("policym", "set_policy_assignment", assignment(policy)).exitCode, 0);

  struct Case {
    const char* operatorId;
    const char* command;
    std::string body;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {"policym", "set_policy_assignment", assignment(kUnknown.toString()), 10403,
       "Object does not exists in database: " + kUnknown.toString()},
      {"policym", "set_policy", "<body><_1197><_1010>" + kUnknown.toString() + "</_1010></_1197></body>", 10400,
       "Internal error: can't load policy: fetched no policies"},
      {"policym", "set_policy", "<body><_1197><_1010>" + kContainer.toString() + "</_1010></_1197></body>", 10401,
       "Policy does not exists: " + kContainer.toString()},
      {"virtual_server_request", "create", serverRequest("<_1026>" + base64("caf\xe9") + "</_1026>"), 400,
       "Invalid request: description is not UTF-8 text: invalid UTF-8 at byte 3"},
      {"virtual_server_request", "create", serverRequest("<_1496>" + base64(std::string(70000, 'c')) + "</_1496>"),
       400, "Invalid request: comment is longer than 65535 bytes"},
      {"virtual_server_request", "create", serverRequest("<_1032>" + base64("ok\xf4\x90\x80\x80") + "</_1032>"), 400,
       "Invalid request: configuration is not UTF-8 text: invalid UTF-8 at byte 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operatorId) + " " + c.command + ": " + c.text);
    const KXBProgramRun run = host_.ctl(c.operatorId, c.command, c.body);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("<code>" + std::to_string(c.code) + "</code>"));
    EXPECT_THAT(run.out, HasSubstr(c.text));
    for (const char* databaseWords : {"`", "constraint", "CONSTRAINT", "column", "Incorrect string value"})
      EXPECT_THAT(run.out, Not(HasSubstr(databaseWords)));
  }

  // The refused assignment stored nothing: the container keeps the policy it had.
  const KXBProgramRun kept =
      host_.ctl("policym", "get_policy_assignment", "<body><_2285>" + kContainer.toString() + "</_2285></body>");
  EXPECT_EQ(EndToEnd::valueIn(kept.out, "_1010"), policy) << kept.out;
  EXPECT_THAT(kept.out, Not(HasSubstr(kUnknown.toString())));
  // And no request was stored: nothing was created to read back.
  EXPECT_THAT(host_.ctl("virtual_server_request", "get", "<body/>").out, Not(HasSubstr("_1322")));
}

}  // namespace
}  // namespace KXB
