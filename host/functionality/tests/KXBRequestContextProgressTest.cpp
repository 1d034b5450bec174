// A local library's progress (the request context's freportProgress) reaches the client
// of the host request that runs it, and the caller's handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxb/KXBOperatorAsyncPrototype.h"
#include "kxb/KXBOperatorFactory.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestLocal.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBRequestSyncHandlerPrototype.h"
#include "kxb/KXBTestReplySink.h"

namespace KXB {
namespace {

// Keeps the text of each progress report handed to onProgress, in arrival order, and drops the
// rest of the data.
class RecordingHandler : public KXBRequestSyncHandlerPrototype {
 public:
  std::vector<std::string> texts;

 protected:
  void onProgress(const KXBRequestProgressData& progress) override { texts.push_back(progress.text); }
};

// The handler is local to syncShare, so its texts are copied here for the test to compare after
// the call has ended.
std::vector<std::string> gHandlerTexts;

class LibraryCallingOperator : public KXBOperatorAsyncPrototype {
 public:
  LibraryCallingOperator() {
    const CommandEntry entries[] = {{"sync_share", method(&LibraryCallingOperator::syncShare)}, {"", {}}};
    addCommands(entries);
  }
  // Runs a local request inside the host request and reports through its context twice, first
  // without a handler and then with one, before the Ok answer is added.
  void syncShare(KXBMessageIterator*, KXBMessageIterator* answer) {
    KXBRequestLocal local{KXBAccessProviderSP()};
    boost::intrusive_ptr<RecordingHandler> handler(new RecordingHandler);
    // A share name that looks like a format stays text.
    local.getContextLocal()->freportProgress("Adding file share '%s'", "100%s");
    // The handler is attached only after the first report, so that report goes to the client alone
    // and the handler sees just "Getting file list".
    local.getContextLocal()->handler = handler;
    local.getContextLocal()->freportProgress("Getting file list");
    gHandlerTexts = handler->texts;
    addOk(answer);
  }
};
KXBOpFactoryHandle gFactory = newOperatorFactory<LibraryCallingOperator, int, 1, 1, 1, true>("ctx_progress", 3, 10);

TEST(RequestContextProgress, ReachesTheCurrentClientBeforeTheAnswerAndTheHandler) {
  boost::intrusive_ptr<KXBTestReplySink> sink(new KXBTestReplySink);
  dispatchRequest(makeRequest("ctx_progress", "sync_share", nullptr), KXBClientIdentity{}, sink);
  ASSERT_TRUE(sink->wait());
  drainRequests();
  shutdownOperators();
  std::vector<std::string> lines;
  for (const std::string& text : sink->progressTexts()) {
    // A progress text is a serialised message, so it is parsed back before it is described.
    // Comparing the whole list afterwards checks order and count as well as wording.
    KXBMessage report;
    ASSERT_EQ(report.fromText(text), 0);
    lines.push_back(describeProgress(report));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"progress: Adding file share '100%s'", "progress: Getting file list"}));
  EXPECT_EQ(gHandlerTexts, std::vector<std::string>{"Getting file list"});
  EXPECT_EQ(sink->status().kind, KXBAnswerStatus::Kind::Ok);

  // Outside a host request nothing is sent and nothing fails.
  KXBRequestLocal local{KXBAccessProviderSP()};
  local.getContextLocal()->freportProgress("%d files", 3);
}

}  // namespace
}  // namespace KXB
