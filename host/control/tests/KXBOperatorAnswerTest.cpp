// What a client receives from an operator through the router: the one error path for
// what handlers let escape, and the order of a long command's reports and its answer.
#include <gtest/gtest.h>

#include <algorithm>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBException.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorDemandPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBTestReplySink.h"
#include "kxb/LogSink.h"
#include "sqbind/AException.h"

namespace KXB {
namespace {

constexpr int kOwnCode = 20001;
constexpr int kOwnDatabaseCode = 20500;
// The %s takes the text of the failure: code 20001 with "no such thing" becomes "Own failure: no
// such thing". The row with code 0 ends the table.
const scalarPair<KXBErrorTable> kOwnErrorArray[] = {
    {kOwnCode, "Own failure: %s"},
    {kOwnDatabaseCode, "Own database failure: %s"},
    {0, ""},
};
const KXBErrorTable kOwnErrorTable = makeTable(kOwnErrorArray);

// Handlers that fail in every way a handler can; each first writes a partial result,
// which must never reach the client.
template <class Base>
class FailingOperator : public Base {
 public:
  using typename Base::CommandEntry;
  FailingOperator() {
    // Base is a template parameter, so its members have to be named through Base, or the compiler
    // would not look for them there. The row with the empty name ends the list.
    const CommandEntry entries[] = {
        {"own_code", Base::method(&FailingOperator::ownCode)},
        {"generic_code", Base::method(&FailingOperator::genericCode)},
        {"database", Base::method(&FailingOperator::database)},
        {"std", Base::method(&FailingOperator::standard)},
        {"", {}},
    };
    Base::addCommands(entries);
  }
  void ownCode(KXBMessageIterator*, KXBMessageIterator* answer) {
    writePartial(answer);
    // The same throw gives two answers: the operator with the table words it, the one without can
    // only say "Error 20001".
    KXB_THROW_ERROR(kOwnCode, "no such thing");
  }
  void genericCode(KXBMessageIterator*, KXBMessageIterator* answer) {
    writePartial(answer);
    // This code is not in the operator's own table, so the wording comes from the general one
    // behind it: "Access denied: not yours".
    KXB_THROW_ERROR(kErrorAccessDenied, "not yours");
  }
  void database(KXBMessageIterator*, KXBMessageIterator* answer) {
    writePartial(answer);
    // The client must not see this text. It gets a fixed phrase under the operator's database
    // code, and the text itself goes to the log.
    throw AException(1146, "42S02", "Table 'kxb.Missing' doesn't exist");
  }
  void standard(KXBMessageIterator*, KXBMessageIterator* answer) {
    writePartial(answer);
    // An exception without a code of its own is answered as kErrorFailed, with its what() text
    // filled in.
    throw std::runtime_error("out of luck");
  }

 private:
  // Leaves the cursor inside an unfinished element, as a writer that fails half-way does.
  static void writePartial(KXBMessageIterator* answer) {
    // The cursor moves into the new child and is not moved back. The error path therefore cannot
    // simply write on from where the cursor stands; it has to replace what is there.
    answer->addChild(1322);
    answer->putValue("partial", 1010);
  }
};

class OwnTableOperator : public FailingOperator<KXBOperatorDemandPrototype> {
 public:
  // The second argument is the code under which database failures are answered. Without it they go
  // out as kErrorDatabase, as the errors_generic case shows.
  OwnTableOperator() { setErrorTable(kOwnErrorTable, kOwnDatabaseCode); }
};
using GenericOperator = FailingOperator<KXBOperatorAsyncPrototype>;

// The handles live as long as the program, and so do the registrations. The two factories put the
// same failing handlers on the demand and the async base, so both are held to the same error path.
KXBOpFactoryHandle gOwn = newOperatorFactory<OwnTableOperator, const char*, 10, 20, 4, true>("errors_own", "", 10);
KXBOpFactoryHandle gGeneric = newOperatorFactory<GenericOperator, int, 1, 1, 1, true>("errors_generic", 5, 10);

class OperatorAnswers : public ::testing::Test {
 protected:
  // Requests are drained first, so that no handler is still at work when its operator is shut
  // down.
  void TearDown() override {
    drainRequests();
    shutdownOperators();
  }
};

TEST_F(OperatorAnswers, EscapedFailuresAnswerThroughTheOperatorsTable) {
  struct Case {
    const char* op;
    const char* command;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"errors_own", "own_code", kOwnCode, "Own failure: no such thing"},
      {"errors_own", "generic_code", kErrorAccessDenied, "Access denied: not yours"},
      {"errors_own", "database", kOwnDatabaseCode, "Own database failure: the database failed the request (the host's log has its text)"},
      {"errors_own", "std", kErrorFailed, "The operation failed: out of luck"},
      {"errors_generic", "own_code", kOwnCode, "Error 20001"},  // not in KXBErrors: the code alone
      {"errors_generic", "database", kErrorDatabase, "Database error: the database failed the request (the host's log has its text)"},
  };
  std::mutex logMutex;
  std::vector<std::string> logged;
  // The hook may be called from the threads that run the handlers, so it takes a lock before it
  // adds to the list.
  LogSink::setCaptureHook([&](const LogRecord& record) {
    std::lock_guard lock(logMutex);
    logged.emplace_back(record.message);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.command);
    boost::intrusive_ptr<KXBTestReplySink> sink(new KXBTestReplySink);
    // The uid 1234 and pid 678 given here are looked for again in the log lines at the end.
    dispatchRequest(makeRequest(c.op, c.command, nullptr), KXBClientIdentity{1234, 5, 678}, sink);
    // The answer is made on another thread; the status means nothing before it has arrived.
    ASSERT_TRUE(sink->wait());
    const KXBAnswerStatus status = sink->status();
    EXPECT_EQ(status.kind, KXBAnswerStatus::Kind::Error);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.text, c.text);
    EXPECT_EQ(sink->answerText().find("partial"), std::string::npos) << sink->answerText();
    // A handler that had begun its answer and then failed must still produce one answer, not a
    // partial one followed by an error.
    EXPECT_EQ(sink->answerCount(), 1);
  }
  // The hook refers to locals of this test and has to be taken out before they go.
  LogSink::setCaptureHook({});
  // The server's own text stays in the log, naming the request it failed.
  for (const char* op : {"errors_own", "errors_generic"}) {
    const std::string expected = std::string(" in ") + op + " database, client uid 1234 pid 678: Table 'kxb.Missing' doesn't exist";
    // Looks for a part of the line, since the log may put other text in front of it.
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
        << expected;
  }
}

// A local call's result code: the operator's table words the codes it knows (KXBErrors
// behind it), and a code no table knows keeps the library's text instead of "Error N".
TEST(OperatorResultAnswer, KnownCodesAreWordedByTheTableUnknownOnesKeepTheirText) {
  // The using declaration lets the test call answerResult directly, with no router or worker
  // between.
  struct ResultOperator : KXBOperatorAsyncPrototype {
    ResultOperator() { setErrorTable(kOwnErrorTable, kOwnDatabaseCode); }
    using KXBOperatorAsyncPrototype::answerResult;
  };
  struct Case {
    int code;
    KXBAnswerStatus::Kind kind;
    const char* text;
  };
  // 20001 is worded by the operator's table and kErrorBadRequest by the general one. 20999 is in
  // neither and keeps "share is gone" alone, where an escaped exception with an unknown code would
  // lose its text.
  const Case cases[] = {
      {0, KXBAnswerStatus::Kind::Ok, ""},
      {kOwnCode, KXBAnswerStatus::Kind::Error, "Own failure: share is gone"},
      {kErrorBadRequest, KXBAnswerStatus::Kind::Error, "Invalid request: share is gone"},
      {20999, KXBAnswerStatus::Kind::Error, "share is gone"},
  };
  const ResultOperator op;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    KXBMessage answer(kAnswerRootName);
    KXBMessageIterator it(answer);
    op.answerResult(&it, c.code, "share is gone");
    const KXBAnswerStatus status = inspectAnswer(answer);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.text, c.text);
  }
  // With no element to write to, the call must simply return; the check is that the test gets past
  // it.
  op.answerResult(nullptr, kOwnCode, "nowhere to write");  // a handler without an answer element
}

// Records what a client receives, in order: one line per report, then "answer".
class OrderSink : public KXBReplySink {
 public:
  void progress(const KXBMessage& report) override {
    // Reports and the answer come from a worker while the test may be reading, so each access to
    // the list takes the lock.
    std::lock_guard lock(mutex_);
    events_.push_back(describeProgress(report));
  }
  void answer(const KXBMessage& answer) override {
    std::lock_guard lock(mutex_);
    // Only success matters here, since this sink is about the order of events and not about error
    // texts.
    events_.push_back(inspectAnswer(answer).kind == KXBAnswerStatus::Kind::Ok ? "answer ok" : "answer other");
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class LongCommandOperator : public KXBOperatorAsyncPrototype {
 public:
  LongCommandOperator() {
    const CommandEntry entries[] = {
        {"titled", method(&LongCommandOperator::titled)},
        {"untitled", method(&LongCommandOperator::untitled)},
        {"masked", method(&LongCommandOperator::masked)},
        {"", {}},
    };
    addCommands(entries);
    // Only titled has an entry, so only its events open with "timeout: 90 s"; the other two
    // commands begin with their start report.
    const TimeOutEntry timeouts[] = {{"titled", {90}}, {"", {}}};
    addTimeouts(timeouts);
  }
  void titled(KXBMessageIterator* request, KXBMessageIterator* answer) {
    reportStart(request, "Copying", "disk 1");
    // The counts 1 and 2 reach the client as "(1/2)" after the text.
    reportProgress(request, KXBInfo("half way", "", true), 1, 2, nullptr, nullptr);
    // Takes no request: the client is found from the request being handled, so code that knows
    // nothing of requests can report too.
    reportToCurrentClient("from a local library");
    reportFinish(request);
    addOk(answer);
  }
  // Every report text made while a mask lives passes it; the one it replaced comes back.
  void masked(KXBMessageIterator* request, KXBMessageIterator* answer) {
    const KXBReportTextMask outer([](std::string_view text) { return "[" + std::string(text) + "]"; });
    {
      // The inner mask replaces the outer one and is not added to it: the client sees "Copying
      // ***", not "[Copying ***]".
      const KXBReportTextMask inner([](std::string_view text) {
        std::string out(text);
        // The search goes on from the replaced spot and ends because "***" does not contain "pw".
        // A replacement that contained the searched text would keep this loop running for ever.
        for (std::size_t at = out.find("pw"); at != std::string::npos; at = out.find("pw", at)) out.replace(at, 2, "***");
        return out;
      });
      reportStart(request, "Copying pw", "as pw");
      reportProgress(request, KXBInfo("step pw", "", true), 1, 2, nullptr, nullptr);
      reportToCurrentClient("the node said pw");
    }
    reportFinish(request);
    // The inner mask ended with its block, so the outer one is back and this arrives as "[after]".
    // A report made after the finish still comes before the answer.
    reportToCurrentClient("after");
    addOk(answer);
  }
  void untitled(KXBMessageIterator* request, KXBMessageIterator* answer) {
    // An empty second text leaves out the dash: "start: Moving". The call below, with no texts at
    // all, gives "start: untitled".
    reportStart(request, KXBInfo("Moving", "", true), KXBInfo("", "", true));
    reportStart(request);
    reportFinish(request);
    addOk(answer);
  }
};
KXBOpFactoryHandle gLong = newOperatorFactory<LongCommandOperator, int, 1, 1, 1, true>("long_command", 9, 10);

TEST_F(OperatorAnswers, ALongCommandsReportsComeInOrderBeforeTheAnswer) {
  struct Case {
    const char* command;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"titled",
       {"timeout: 90 s", "start: Copying - disk 1", "progress: half way (1/2)", "progress: from a local library",
        "finish", "answer ok"}},
      {"untitled", {"start: Moving", "start: untitled", "finish", "answer ok"}},
      {"masked",
       {"start: Copying *** - as ***", "progress: step *** (1/2)", "progress: the node said ***", "finish",
        "progress: [after]", "answer ok"}},
  };
  for (const Case& c : cases) {
    boost::intrusive_ptr<OrderSink> sink(new OrderSink);
    dispatchRequest(makeRequest("long_command", c.command, nullptr), KXBClientIdentity{}, sink);
    // The sink cannot be waited on, so the test waits for the router to finish its work before it
    // reads the events.
    drainRequests();
    // Compares the whole list, so an extra report or one that comes after the answer fails as well
    // as a wrong order.
    EXPECT_EQ(sink->events(), c.expected) << c.command;
  }
  // Outside a request the reports go nowhere (and do not fail).
  reportToCurrentClient("nobody listens");
}

}  // namespace
}  // namespace KXB
