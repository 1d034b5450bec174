// A real kxbagent process for tests and benchmarks: started with a configuration and a state
// folder, considered up once its socket accepts a connection, stopped with SIGTERM.
// The child's stdout and stderr go to STATE/kxbagent.out, so a failed start can be explained.
//
// Thread-compatible: one thread owns the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace KXB {

class KXBAgentProcess {
 public:
  // Starts the host and waits for its socket. Throws std::runtime_error when it exits first or
  // does not answer within startTimeout; the text holds the end of its output and log.
  KXBAgentProcess(const std::string& binary, const std::string& config, const std::string& stateFolder,
                  std::chrono::seconds startTimeout = std::chrono::seconds(90));
  // Stops the host if it still runs (SIGKILL when SIGTERM is not heeded within a minute).
  ~KXBAgentProcess();
  KXBAgentProcess(const KXBAgentProcess&) = delete;
  KXBAgentProcess& operator=(const KXBAgentProcess&) = delete;

  // Sends SIGTERM and waits. Returns the exit code, or 128 + signal when a signal ended it.
  int stop(std::chrono::seconds timeout = std::chrono::seconds(60));

  const std::string& socketPath() const { return socketPath_; }
  pid_t pid() const { return pid_; }
  // The child's stdout/stderr and its log so far, for failure messages.
  std::string diagnostics() const;
  // The lines of the host's log written at error level (1) so far: a normal run has none.
  std::vector<std::string> errorLogLines() const;

 private:
  // Waits for the child to end; -1 when it did not within timeout.
  int waitForExit(std::chrono::milliseconds timeout);

  const std::string stateFolder_;
  const std::string socketPath_;
  pid_t pid_ = -1;
};

// Starts a program with arguments, feeds it input on stdin and collects its output.
struct KXBProgramRun {
  int exitCode = -1;  // 128 + signal when a signal ended it
  std::string out;
  std::string err;
};
KXBProgramRun runProgram(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& input = "");

}  // namespace KXB
