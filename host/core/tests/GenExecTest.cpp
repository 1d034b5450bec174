#include "kxb/GenExec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "kxb/ErrorMessage.h"
#include "kxb/HWExec.h"

namespace {

using KXB::GenExec;
using Clock = std::chrono::steady_clock;

constexpr int kLimitMs = 1000;

// True once pid has ended, polled up to limit (a SIGKILL takes effect when the process next
// runs). A zombie has ended too: its new parent reaps it in its own time.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto state = line.rfind(") ");
    if (state != std::string::npos && state + 2 < line.size() && (line[state + 2] == 'Z' || line[state + 2] == 'X'))
      return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// No child of the test process may be left behind (zombie or running).
void expectNoChildren() {
  int status;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(GenExecTest, ExitStatusAndMergedOutput) {
  struct Case {
    std::vector<std::string> argv;
    int result;
    std::string output;
  };
  const Case cases[] = {
      {{"true"}, 0, ""},
      {{"false"}, 1, ""},
      {{"sh", "-c", "exit 7"}, 7, ""},
      {{"sh", "-c", "echo out; echo err >&2; echo out2"}, 0, "out\nerr\nout2\n"},
      {{"sh", "-c", "echo failing >&2; exit 3"}, 3, "failing\n"},
      {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM, ""},
  };
  for (const auto& c : cases) {
    GenExec exec;
    EXPECT_EQ(exec.execWithOutputError(c.argv, nullptr, 10000), c.result) << c.argv.back();
    EXPECT_EQ(exec.getOutput(), c.output) << c.argv.back();
  }
  expectNoChildren();
}

TEST(GenExecTest, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {"two words", "it's \"quoted\"", "$HOME", "a;b|c", "*", "", "back\\slash"};
  std::vector<std::string> argv = {"printf", "[%s]\\n"};
  argv.insert(argv.end(), args.begin(), args.end());
  GenExec exec;
  ASSERT_EQ(exec.execWithOutputError(argv, nullptr, 10000), 0);
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(exec.getOutput(), expected);
}

TEST(GenExecTest, TimeLimitKillsTheChildAndItsGroup) {
  GenExec exec;
  auto start = Clock::now();
  // The background sleep is not the child and holds the pipe open: only killing the group ends
  // it. The limit is generous so that even a busy machine runs the shell up to its echo in time.
  int r = exec.execWithOutputError({"sh", "-c", "sleep 30 & echo $!; sleep 30"}, nullptr, kLimitMs);
  auto elapsed = Clock::now() - start;
  EXPECT_EQ(r, GenExec::TimedOut);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_GE(elapsed, std::chrono::milliseconds(kLimitMs));
  EXPECT_NE(std::string(KXB::getErrorMessage()).find("killed"), std::string::npos);
  EXPECT_TRUE(WIFSIGNALED(exec.getWaitStatus()));
  expectNoChildren();
  // What the child wrote before the kill is kept: here, the background process's id.
  const std::string& output = exec.getOutput();
  ASSERT_TRUE(output.size() > 1 && output.back() == '\n' &&
              output.find_first_not_of("0123456789") == output.size() - 1)
      << output;
  EXPECT_TRUE(endsWithin(static_cast<pid_t>(std::stol(output)), std::chrono::seconds(10)));
}

TEST(GenExecTest, ChildThatClosesOutputEarlyIsStillTimed) {
  GenExec exec;
  auto start = Clock::now();
  EXPECT_EQ(exec.execWithOutputError({"sh", "-c", "exec >&- 2>&-; sleep 30"}, nullptr, kLimitMs), GenExec::TimedOut);
  auto elapsed = Clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_GE(elapsed, std::chrono::milliseconds(kLimitMs));
  expectNoChildren();
}

TEST(GenExecTest, EnvironmentOverlayReplacesAndAdds) {
  ::setenv("KXB_TEST_KEPT", "kept", 1);
  ::setenv("KXB_TEST_REPLACED", "old", 1);
  GenExec::Environment overlay = {{"KXB_TEST_REPLACED", "new value"}, {"KXB_TEST_ADDED", "a=b"}};
  GenExec exec;
  ASSERT_EQ(exec.execWithOutputError(
                {"sh", "-c", "echo \"$KXB_TEST_KEPT|$KXB_TEST_REPLACED|$KXB_TEST_ADDED\""}, &overlay, 10000),
            0);
  EXPECT_EQ(exec.getOutput(), "kept|new value|a=b\n");
  EXPECT_STREQ(::getenv("KXB_TEST_REPLACED"), "old");  // the host's own environment is untouched
}

TEST(GenExecTest, HostDescriptorsAreClosedInTheChild) {
  int plain = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(plain, 0);
  int high = ::fcntl(plain, F_DUPFD, 200);  // a number the child cannot reuse by chance
  ASSERT_GE(high, 200);
  GenExec exec;
  int r = exec.execWithOutputError({"ls", "/proc/self/fd"}, nullptr, 10000);
  ::close(high);
  ::close(plain);
  ASSERT_EQ(r, 0);
  // 0, 1, 2 and the descriptor ls opens for the listing itself.
  EXPECT_EQ(exec.getOutput().find(std::to_string(high)), std::string::npos) << exec.getOutput();
  int lines = 0;
  for (char c : exec.getOutput()) lines += c == '\n';
  EXPECT_LE(lines, 4) << exec.getOutput();
}

TEST(GenExecTest, FailuresToStart) {
  GenExec exec;
  EXPECT_EQ(exec.execWithOutputError({"/nonexistent/program"}, nullptr, 1000), GenExec::StartFailed);
  EXPECT_NE(std::string(KXB::getErrorMessage()).find("/nonexistent/program"), std::string::npos);
  EXPECT_EQ(exec.execWithOutputError({"no-such-program-kxb"}, nullptr, 1000), GenExec::StartFailed);
  EXPECT_EQ(exec.execWithOutputError({}, nullptr, 1000), GenExec::StartFailed);
  expectNoChildren();
}

TEST(GenExecTest, LargeOutputIsReadCompletely) {
  KXB::HWExec exec;
  EXPECT_EQ(exec.flags(), 0x4000);
  ASSERT_EQ(exec.execWithOutputError({"head", "-c", "1000000", "/dev/zero"}, nullptr, 10000), 0);
  EXPECT_EQ(exec.getOutput().size(), 1000000u);
}

// What stopAll leaves to see, checked in a process of its own: the stop cannot be undone.
// Empty when all is as it should be.
std::string stopAllEndsRunsAndRefusesNewOnes() {
  std::string wrong;
  int running = 0;
  Clock::duration took{};
  std::thread runner([&] {
    GenExec exec;
    const auto start = Clock::now();
    // A child that holds its pipe through a grandchild, as smbclient waiting on a server does.
    running = exec.execWithOutputError({"sh", "-c", "sleep 60 & sleep 60"}, nullptr, 120000);
    took = Clock::now() - start;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  GenExec::stopAll();
  runner.join();
  if (running != GenExec::Stopped) wrong += "the running child gave " + std::to_string(running) + "; ";
  if (took > std::chrono::seconds(5)) wrong += "the running child was not ended at once; ";
  GenExec later;
  if (later.execWithOutputError({"true"}, nullptr, 1000) != GenExec::Stopped) wrong += "a later run started; ";
  if (std::string(KXB::getErrorMessage()).find("stopping") == std::string::npos) wrong += "no reason given; ";
  int status;
  if (::waitpid(-1, &status, WNOHANG) != -1) wrong += "a child was left behind; ";
  return wrong;
}

TEST(GenExecDeathTest, StopAllEndsEveryRunAtOnceAndStartsNoMore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string wrong = stopAllEndsRunsAndRefusesNewOnes();
        std::fputs(wrong.c_str(), stderr);
        std::_Exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
