// Virtual server requests through the real kxbagent (with MNRelay) and the real kxbctl:
// create, read back, change and the error answers, on a fresh database of the run's server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kxb/Base64.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "mn/VirtualServerRequest.h"
#include "mn/VirtualServerRequestSamples.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;
using Request = MN::VirtualServerRequest;

constexpr int kRequestElement = 1322;

class VirtualServerRequestEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.start(KXB::EndToEnd::agentConfig(database_.settings(), {"MNRelay"}));
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("virtual_server_request", command, body);
  }

  static std::string requestBody(const Request& r) {
    KXB::KXBMessage body("body");
    std::unique_ptr<KXB::KXBMessageIterator> it(body.getIterator());
    EXPECT_EQ(0, it->putObject(r, Request::Writer(), kRequestElement));
    return body.toText();
  }
  static std::string idBody(const std::string& id) { return "<body><_1010>" + id + "</_1010></body>"; }

  // The first text of element 1010 in a printed answer.
  static std::string idIn(const std::string& out) { return valueIn(out, "_1010"); }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbvsr"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(VirtualServerRequestEndToEndTest, CreateGetAndSetThroughTheClient) {
  Request r = MN::samples::minimalRequest();  // in state open
  r.id = KXB::KXBGUID(0x1, 0x2);  // replaced by the host
  r.name = "ci runner";
  r.properties.description = "4 cores & 8 GB";

  const KXB::KXBProgramRun created = ctl("create", requestBody(r));
  ASSERT_EQ(0, created.exitCode) << created.out << created.err << host_->diagnostics();
  const std::string id = idIn(created.out);
  KXB::KXBGUID parsed;
  ASSERT_TRUE(parsed.fromString(id)) << created.out;
  EXPECT_NE(r.id.get(), parsed);

  const KXB::KXBProgramRun got = ctl("get", idBody(id));
  ASSERT_EQ(0, got.exitCode) << got.out << got.err;
  EXPECT_THAT(got.out, HasSubstr(MN::kVirtualServerRequestNamespace));
  EXPECT_THAT(got.out, HasSubstr("requestType"));
  EXPECT_THAT(got.out, HasSubstr(">open<"));
  EXPECT_THAT(got.out, HasSubstr("ci runner"));
  // The description travels in Base64, never in the clear.
  EXPECT_THAT(got.out, HasSubstr(KXB::Base64::encode("4 cores & 8 GB")));
  EXPECT_THAT(got.out, ::testing::Not(HasSubstr("4 cores")));

  Request change;
  change.id = parsed;
  change.state = Request::stateCanceled;
  const KXB::KXBProgramRun set = ctl("set", requestBody(change));
  EXPECT_EQ(0, set.exitCode) << set.out << set.err;
  EXPECT_THAT(set.out, HasSubstr("<ok"));
  const KXB::KXBProgramRun after = ctl("get", idBody(id));
  EXPECT_THAT(after.out, HasSubstr(">canceled<"));
  EXPECT_THAT(after.out, HasSubstr("ci runner"));
}

TEST_F(VirtualServerRequestEndToEndTest, ErrorAnswersExitWithOne) {
  const std::string unknown = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
  const struct {
    const char* command;
    std::string body;
    const char* text;
  } cases[] = {
      {"get", idBody(unknown), "Virtual Environment Request does not exist: 3f2504e0-4f89-11d3-9a0c-0305e82c3301"},
      {"create", "<body/>", "can't read Virtual Environment request"},
  };
  for (const auto& c : cases) {
    const KXB::KXBProgramRun run = ctl(c.command, c.body);
    EXPECT_EQ(1, run.exitCode) << c.command << ": " << run.out << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr(c.text)) << c.command;
  }
}

// Each refusal names what failed: the element a required read missed, or none when the text is
// the reason. An optional element the request leaves out (the id of a new request, the result)
// is never what failed.
TEST_F(VirtualServerRequestEndToEndTest, ARefusalNamesTheElementThatFailedAndNoOther) {
  Request tooLong = MN::samples::minimalRequest();
  tooLong.name = std::string(65536, 'x');
  Request named = MN::samples::minimalRequest();
  named.name = "to lose its name";
  std::string withoutName = requestBody(named);
  const auto nameAt = withoutName.find("<_1262>");
  ASSERT_NE(nameAt, std::string::npos) << withoutName;
  withoutName.erase(nameAt, withoutName.find("</_1262>", nameAt) + 8 - nameAt);
  const struct {
    const char* command;
    std::string body;
    const char* text;  // the whole error text
  } cases[] = {
      {"create", requestBody(tooLong), "Invalid request: name is longer than 65535 bytes"},
      {"create", withoutName, "Invalid request: can't read Virtual Environment request (element _1322/_1262 is missing)"},
  };
  for (const auto& c : cases) {
    const KXB::KXBProgramRun run = ctl(c.command, c.body);
    EXPECT_EQ(1, run.exitCode) << run.err;
    EXPECT_EQ(valueIn(run.out, "text"), c.text) << run.out.substr(0, 400);
  }
}

}  // namespace
