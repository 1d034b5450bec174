// GenExec: runs an external program and collects its output.
// The program is started from an argument vector with no shell in between (argv[0] is
// looked up in PATH when it holds no '/'), so no argument is ever re-split or
// interpreted. stdin is /dev/null; stdout and stderr are merged into one pipe; every
// other descriptor of the host is closed in the child. The child leads a process group
// of its own; when the time limit passes (never before), the whole group is killed with
// SIGKILL. The child is always reaped: no zombie is left behind.
// stopAll() ends every run of the process at once, for a host that is stopping and must
// not wait on a peer its children talk to (a share server that never answers).
// An object runs one program at a time; use one object per thread.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace KXB {

class GenExec {
 public:
  using Environment = std::map<std::string, std::string>;

  // Results besides the child's own exit status.
  static constexpr int StartFailed = -1;  // the program could not be started
  static constexpr int TimedOut = -2;     // killed after the time limit
  static constexpr int Stopped = -3;      // killed by stopAll, or not started after it

  explicit GenExec(int flags = 0) noexcept : flags_(flags) {}
  GenExec(const GenExec&) = delete;
  GenExec& operator=(const GenExec&) = delete;

  // Runs argv with the host's environment, overlaid by overlay (may be null; its
  // entries replace or add variables of the same name), for at most timeoutMs
  // milliseconds (0 or less: no limit). Returns 0 when the child exited with status 0;
  // its exit status when it exited otherwise; 128 + the signal when a signal ended it;
  // StartFailed or TimedOut. On any non-zero result the last-error text says why.
  int execWithOutputError(const std::vector<std::string>& argv, const Environment* overlay, int timeoutMs);

  // Kills every child running now, with its group, and makes every later run fail at once
  // (Stopped): the process is ending. There is no way back. Safe from any thread.
  static void stopAll();

  // The merged stdout and stderr of the last run (what arrived before a kill, too).
  const std::string& getOutput() const noexcept { return output_; }
  // The raw wait status of the last run; -1 when no child was reaped.
  int getWaitStatus() const noexcept { return waitStatus_; }
  int flags() const noexcept { return flags_; }

 private:
  int flags_;
  std::string output_;
  int waitStatus_ = -1;
};

}  // namespace KXB
