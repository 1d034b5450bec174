/*
 * Tests the KXB_CHECK failure path and the log sink, with two ways of seeing what was written. The
 * LogCapture fixture hooks the sink and keeps a copy of each record, while the LogSinkTest cases
 * send the output to a temporary file and read it back. Calls of the abort handler are recorded in
 * the global lastAbort, which a test must reset before it relies on the count. Threshold, hook and
 * handler are set through static or free functions and outlive a test, so the fixture sets them
 * again after each one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kxb/Debug.h"
#include "kxb/Log2.h"
#include "kxb/LogSink.h"

namespace {

struct CapturedLine {
  int level;
  std::string component, file, function, message;
  int line;
};

// Captures everything the sink writes for the lifetime of the fixture.
class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    KXB::LogSink::setThreshold(6);
    KXB::LogSink::setCaptureHook([this](const KXB::LogRecord& r) {
      // The lock keeps the vector whole when several threads log at once, as in
      // ConcurrentLoggingLosesNothing.
      std::lock_guard lock(mutex_);
      lines_.push_back({r.level, std::string(r.component), std::string(r.file), std::string(r.function),
                        std::string(r.message), r.line});
    });
  }
  void TearDown() override {
    // The hook captured this, so it has to go before the fixture object is destroyed.
    KXB::LogSink::setCaptureHook(nullptr);
    KXB::LogSink::setThreshold(4);
    KXB::setAbortHandler(nullptr);
  }
  // Returns a copy made under the lock, so a test can walk the lines without holding the mutex.
  std::vector<CapturedLine> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  std::mutex mutex_;
  std::vector<CapturedLine> lines_;
};

struct AbortCall {
  std::string component, file, function, signature;
  int line = 0;
  int calls = 0;
};
AbortCall lastAbort;

// Returns normally, so the code after a failed check goes on. The fields are plain strings without
// a lock, so checks must fail on one thread at a time while this handler is set.
void recordAbort(const char* component, const char* file, int line, const char* function, const char* signature) {
  lastAbort.component = component;
  lastAbort.file = file;
  lastAbort.line = line;
  lastAbort.function = function;
  lastAbort.signature = signature;
  ++lastAbort.calls;
}

int checkSiteLine = 0;

template <typename T>
int checkedLookup(const T* pointer) {
  // The assignment and the check share one physical line so that __LINE__ is the same in both.
  // Splitting them would make the expected line differ from the reported one.
  checkSiteLine = __LINE__; if (!KXB_CHECK("MNRelay", pointer != nullptr)) return -1;
  return 0;
}

TEST_F(LogCapture, FailedCheckLogsAndCallsTheHandlerWithTheSite) {
  lastAbort = {};
  KXB::setAbortHandler(&recordAbort);
  // The test compares against a starting count because other tests in the same process fail checks
  // too.
  unsigned long before = KXB::failedCheckCount();
  int value = 1;
  EXPECT_EQ(checkedLookup(&value), 0);
  EXPECT_EQ(lastAbort.calls, 0);
  EXPECT_EQ(checkedLookup<int>(nullptr), -1);  // the default flow goes on after the check
  ASSERT_EQ(lastAbort.calls, 1);
  EXPECT_EQ(lastAbort.component, "MNRelay");
  EXPECT_EQ(lastAbort.file, __FILE__);
  const int line = checkSiteLine;
  EXPECT_EQ(lastAbort.line, line);
  EXPECT_EQ(lastAbort.function, "checkedLookup");
  // This is how GCC's __PRETTY_FUNCTION__ spells a template argument; Clang writes "[T = int]"
  // instead.
  EXPECT_NE(lastAbort.signature.find("[with T = int]"), std::string::npos) << lastAbort.signature;
  EXPECT_EQ(KXB::failedCheckCount(), before + 1);
  auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, 1);
  EXPECT_EQ(logged[0].component, "MNRelay");
  EXPECT_EQ(logged[0].line, line);
}

TEST_F(LogCapture, DefaultAbortHandlerReturns) {
  KXB::setAbortHandler(nullptr);
  EXPECT_EQ(checkedLookup<int>(nullptr), -1);  // still running: the host is not ended
}

TEST_F(LogCapture, LevelsAndThreshold) {
  // A record passes when its level is not above the threshold: with 3, levels 1 and 3 pass while 4
  // and 6 are dropped. The call without a level adds the third line.
  KXB::LogSink::setThreshold(3);
  KXB_LOG2("MNRelay").put(1, "[%s] error %d", "insert", 5);
  KXB_LOG2("MNRelay").put(3, "survived");
  KXB_LOG2("MNRelay").put(4, "notice dropped");
  KXB_LOG2("MNRelay").put(6, "trace dropped");
  KXB_LOG2("MNRelay").put("init failed: %s", "no table");
  auto logged = lines();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].message, "[insert] error 5");
  EXPECT_EQ(logged[0].level, 1);
  EXPECT_EQ(logged[0].function, "TestBody");
  EXPECT_EQ(logged[1].level, 3);
  EXPECT_EQ(logged[2].level, 1);  // the form without a level is an error
  EXPECT_EQ(logged[2].message, "init failed: no table");
  EXPECT_FALSE(KXB::Log2::enabled(4));
}

TEST_F(LogCapture, ConcurrentLoggingLosesNothing) {
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < 250; ++i) KXB_LOG2("KXBCore").put(6, "t%d i%d %s", t, i, std::string(600, 'x').c_str());
    });
  for (auto& w : workers) w.join();
  auto logged = lines();
  ASSERT_EQ(logged.size(), 1000u);
  // The search starts at 3 to skip the space after the thread number. For "t0 i12 xxx..." it finds
  // the space at 6, so the whole message has 6 + 1 + 600 = 607 characters; a cut text would be
  // shorter.
  for (const auto& l : logged) EXPECT_EQ(l.message.size(), l.message.find(' ', 3) + 1 + 600);
}

TEST(LogSinkTest, WritesToAFile) {
  std::string path = ::testing::TempDir() + "kxb-log-sink-test.log";
  // Removes what an earlier run may have left, so the first line read back comes from this run.
  std::remove(path.c_str());
  ASSERT_EQ(KXB::LogSink::openFile(path), 0);
  KXB_LOG2("KXBCore").put(1, "to the file %d", 9);
  // Leaves the file before it is read and removed, so later log lines do not go there.
  KXB::LogSink::useStderr();
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[512] = {};
  ASSERT_NE(std::fgets(buffer, sizeof buffer, f), nullptr);
  std::fclose(f);
  std::string line = buffer;
  EXPECT_NE(line.find("[1] KXBCore"), std::string::npos) << line;
  EXPECT_NE(line.find("to the file 9\n"), std::string::npos) << line;
  EXPECT_EQ(KXB::LogSink::openFile("/nonexistent-dir/x.log"), -1);
  std::remove(path.c_str());
}

TEST(LogSinkTest, AnEntryIsOnePhysicalLineNamingItsSourceWithinTheProject) {
  std::string path = ::testing::TempDir() + "kxb-log-sink-line-test.log";
  std::remove(path.c_str());
  ASSERT_EQ(KXB::LogSink::openFile(path), 0);
  // The message holds real control characters, and the file must show them as visible escapes. A
  // raw line feed would split the entry and make two lines of it.
  KXB_LOG2("KXBCore").put(3, "output 'session setup failed\r\n\tNT_STATUS\x01\x7f' end");
  KXB::LogSink::useStderr();
  std::ifstream in(path);
  std::vector<std::string> written;
  for (std::string line; std::getline(in, line);) written.push_back(line);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find(" host/core/tests/DebugAndLogTest.cpp:"), std::string::npos) << written[0];
  // Holds only when the compiler was given a longer path than the project's own, since __FILE__
  // would otherwise be the very text expected above.
  EXPECT_EQ(written[0].find(__FILE__), std::string::npos) << "no build machine's folder: " << written[0];
  EXPECT_NE(written[0].find("output 'session setup failed\\r\\n\\tNT_STATUS\\x01\\x7f' end"), std::string::npos)
      << written[0];
  std::remove(path.c_str());
}

}  // namespace
