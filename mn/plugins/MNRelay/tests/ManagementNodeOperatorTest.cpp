// The "management_node" operator as the host runs it: the real MNRelay.so loaded with
// dlopen, requests through the router, settings in a fresh database per test.
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestPlugIn.h"
#include "kxb/KXBTestReplySink.h"

#ifndef KXB_PLUGIN_DIR
#error "KXB_PLUGIN_DIR must name the folder of MNRelay.so"
#endif

namespace KXB {
namespace {

// What call() takes from the reply sink once the answer is in.
struct Outcome {
  KXBAnswerStatus status;
  std::string text;  // the whole answer
};

// The plug-in is loaded once for the suite, before the first fixture exists, and unloaded after
// the last is gone, while database_ is new for each test. TearDown runs before the members are
// destroyed, so requests are drained while the database is still there.
class ManagementNodeOperator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugIn_ = new KXBTestPlugIn(KXB_PLUGIN_DIR "/MNRelay.so"); }
  static void TearDownTestSuite() { delete plugIn_; }
  void TearDown() override { drainRequests(); }

  // Sends a command whose body is the XML given (children of any root).
  static Outcome call(const std::string& command, const std::string& body) {
    KXBMessage message;
    EXPECT_EQ(message.fromText("<body>" + body + "</body>"), 0) << body;
    boost::intrusive_ptr<KXBTestReplySink> sink(new KXBTestReplySink);
    dispatchRequest(makeRequest("management_node", command, &message), KXBClientIdentity{}, sink);
    // The wait has to come before status() and answerText(), which hold the outcome only once the
    // answer has arrived.
    EXPECT_TRUE(sink->wait());
    return Outcome{sink->status(), sink->answerText()};
  }
  static std::string node(const KXBEID& eid) { return "<_1866>" + eid.toString() + "</_1866>"; }
  // One _1017 element holds one pair, the name in _1010 and the value in _1018. Neither text is
  // escaped, so callers must pass strings without XML markup characters.
  static std::string setting(const std::string& name, const std::string& value) {
    return "<_1017><_1010>" + name + "</_1010><_1018>" + value + "</_1018></_1017>";
  }
  // Returns the whole answer, wrapper included, so two calls can be compared as plain text. An
  // answer of any kind but Result fails the test.
  static std::string settingsOf(const KXBEID& eid) {
    const Outcome got = call("get_hn_settings", node(eid));
    EXPECT_EQ(got.status.kind, KXBAnswerStatus::Kind::Result) << got.text;
    return got.text;
  }

  KXBTestDatabase database_;
  const KXBEID first_{0x1111, 0x1};
  const KXBEID second_{0x2222, 0x2};
  static KXBTestPlugIn* plugIn_;
};
KXBTestPlugIn* ManagementNodeOperator::plugIn_ = nullptr;

TEST_F(ManagementNodeOperator, SetThenGetInNameOrderPerNode) {
  EXPECT_EQ(call("set_hn_settings", node(first_) + setting("zone", "b") + setting("arch", "x86")).status.kind,
            KXBAnswerStatus::Kind::Ok);
  EXPECT_EQ(call("set_hn_settings", node(second_) + setting("zone", "other")).status.kind, KXBAnswerStatus::Kind::Ok);
  // Update one name, add another; the untouched one stays.
  EXPECT_EQ(call("set_hn_settings", node(first_) + setting("zone", "c") + setting("rack", "7")).status.kind,
            KXBAnswerStatus::Kind::Ok);

  // The first node was sent zone=b and arch=x86, then zone=c and rack=7. It reads back as arch,
  // rack, zone=c: sorted by name, not in the order sent, with arch kept from the first request.
  EXPECT_EQ(settingsOf(first_),
            "<answer ns=\"2245\">" + setting("arch", "x86") + setting("rack", "7") + setting("zone", "c") + "</answer>");
  // The second node uses the same name, so this shows that settings are kept per node.
  EXPECT_NE(settingsOf(second_).find(setting("zone", "other")), std::string::npos);
}

TEST_F(ManagementNodeOperator, EmptyOrNewNodeAnswersNoElementsAndNoOk) {
  // A request with a node but no settings is valid and answers Ok. Reading that node then gives a
  // Result without elements, not an error.
  EXPECT_EQ(call("set_hn_settings", node(first_)).status.kind, KXBAnswerStatus::Kind::Ok);
  const std::string answer = settingsOf(first_);
  EXPECT_EQ(answer.find("_1017"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("ok"), std::string::npos) << answer;
}

TEST_F(ManagementNodeOperator, RepeatedNameStoresTheFirstValue) {
  EXPECT_EQ(call("set_hn_settings", node(first_) + setting("zone", "first") + setting("zone", "second")).status.kind,
            KXBAnswerStatus::Kind::Ok);
  // Within one request the first value wins, whereas a later request replaces the stored value, as
  // zone going from b to c shows above.
  EXPECT_NE(settingsOf(first_).find(setting("zone", "first")), std::string::npos);
}

TEST_F(ManagementNodeOperator, AMalformedItemStoresNothing) {
  ASSERT_EQ(call("set_hn_settings", node(first_) + setting("zone", "kept")).status.kind, KXBAnswerStatus::Kind::Ok);
  // The full text is the reference, so a changed zone as well as an added new or late would show
  // up as a difference.
  const std::string before = settingsOf(first_);

  // The first item lacks its value element, the second its name element.
  const char* malformed[] = {
      "<_1017><_1010>no_value</_1010></_1017>",
      "<_1017><_1018>no name</_1018></_1017>",
  };
  for (const char* item : malformed) {
    // The bad item comes third, after two valid ones and before another. A handler that stored
    // items while reading them would already have written zone=changed and new=1.
    const Outcome outcome = call("set_hn_settings", node(first_) + setting("zone", "changed") + setting("new", "1") + item +
                                                        setting("late", "2"));
    EXPECT_EQ(outcome.status.kind, KXBAnswerStatus::Kind::Error) << item;
    EXPECT_EQ(outcome.status.code, 400) << item;
    EXPECT_EQ(settingsOf(first_), before) << item;  // neither the items before nor after it
  }
}

TEST_F(ManagementNodeOperator, ClearErrorsForBadRequests) {
  struct Case {
    const char* command;
    std::string body;
    int code;
    const char* text;
  };
  // A missing id and an unreadable one share code 400, and the text tells them apart by quoting
  // what the element held. The unknown command answers 424 even with an empty body, so the missing
  // id is not what gets reported there.
  const Case cases[] = {
      {"get_hn_settings", "", 400, "Invalid request: eid is absent (element _1866 is missing)"},
      {"set_hn_settings", setting("a", "b"), 400, "Invalid request: eid is absent (element _1866 is missing)"},
      {"get_hn_settings", "<_1866>not-an-id</_1866>", 400,
       "Invalid request: eid is absent (element _1866 holds 'not-an-id')"},
      {"hn_lookup", "", 424, "The operation is not supported"},
      {"hn_lookup", node(first_) + setting("a", "b"), 424, "The operation is not supported"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = call(c.command, c.body);
    EXPECT_EQ(outcome.status.kind, KXBAnswerStatus::Kind::Error) << c.command << " " << c.body;
    EXPECT_EQ(outcome.status.code, c.code) << c.command << " " << c.body;
    EXPECT_EQ(outcome.status.text, c.text) << c.command << " " << c.body;
  }
}

}  // namespace
}  // namespace KXB
