#include "kxb/GenExec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "kxb/ErrorMessage.h"

extern char** environ;

namespace KXB {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Owns a descriptor so every early return closes it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return fd_; }
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The child's environment: the host's, with the overlay's names replaced or added.
std::vector<std::string> buildEnvironment(const GenExec::Environment* overlay) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (overlay != nullptr) {
      const char* eq = std::strchr(*e, '=');
      std::string name = eq != nullptr ? std::string(*e, static_cast<std::size_t>(eq - *e)) : std::string(*e);
      if (overlay->count(name) != 0) continue;
    }
    env.emplace_back(*e);
  }
  if (overlay != nullptr)
    for (const auto& [name, value] : *overlay) env.push_back(name + '=' + value);
  return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what the pipe holds now. Returns false at end of file.
bool drain(int fd, std::string& output) {
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return true;  // EAGAIN: nothing more for now
  }
}

// The children of every GenExec of the process, so that stopAll can end them. A child leaves
// the set before it is reaped: once reaped, its id (and group id) may belong to a stranger.
std::mutex runningMutex;
std::set<pid_t> runningChildren;  // guarded by runningMutex
bool stoppingAll = false;         // guarded by runningMutex

bool isStopping() {
  std::lock_guard lock(runningMutex);
  return stoppingAll;
}

// One child's place in the set, from its start until it is about to be reaped.
class RunningChild {
 public:
  // Kills the child at once when stopAll came first.
  explicit RunningChild(pid_t pid) : pid_(pid) {
    std::lock_guard lock(runningMutex);
    if (stoppingAll)
      ::killpg(pid_, SIGKILL);
    else
      runningChildren.insert(pid_);
  }
  ~RunningChild() { release(); }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  void release() {
    std::lock_guard lock(runningMutex);
    runningChildren.erase(pid_);
  }

  // Reaps the child when it has ended: 1 reaped (status filled), 0 still running, -1 lost.
  int reapIfEnded(int& status) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
      return errno == EINTR ? 0 : -1;
    if (info.si_pid != pid_) return 0;
    return reap(status) ? 1 : -1;
  }

  // Waits for the child's end and reaps it.
  bool reap(int& status) {
    release();
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  const pid_t pid_;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

int GenExec::execWithOutputError(const std::vector<std::string>& argv, const Environment* overlay, int timeoutMs) {
  output_.clear();
  waitStatus_ = -1;
  if (argv.empty() || argv[0].empty()) {
    setErrorMessage("no program given");
    return StartFailed;
  }
  const char* program = argv[0].c_str();
  if (isStopping()) {
    setErrorMessage("'%s' was not started: the process is stopping", program);
    return Stopped;
  }

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    setErrorMessage("can't start '%s': pipe: %s", program, std::strerror(errno));
    return StartFailed;
  }
  Descriptor readEnd(fds[0]);
  Descriptor writeEnd(fds[1]);

  SpawnSetup setup;
  ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1);
  ::posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 2);
  // The host's sockets, database connections and log file must not leak into the child.
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // A group of its own, so a time-out kills what the child started too. Signals start
  // at their defaults and unblocked: a host that ignores SIGPIPE must not pass that on.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  ::posix_spawnattr_setpgroup(&setup.attributes, 0);
  ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
  ::posix_spawnattr_setsigmask(&setup.attributes, &none);
  ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args(argv);
  std::vector<char*> argPointers = pointersTo(args);
  std::vector<std::string> env = buildEnvironment(overlay);
  std::vector<char*> envPointers = pointersTo(env);

  pid_t pid;
  bool searchPath = std::strchr(program, '/') == nullptr;
  int rc = searchPath
               ? ::posix_spawnp(&pid, program, &setup.actions, &setup.attributes, argPointers.data(), envPointers.data())
               : ::posix_spawn(&pid, program, &setup.actions, &setup.attributes, argPointers.data(), envPointers.data());
  if (rc != 0) {
    setErrorMessage("can't start '%s': %s", program, std::strerror(rc));
    return StartFailed;
  }
  RunningChild child(pid);
  writeEnd.reset();  // only the child writes now, so its exit ends the pipe
  ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

  const bool limited = timeoutMs > 0;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  // Rounded up: a remainder below one millisecond is not yet the deadline, and a wait of the
  // rounded-down time would wake before it, so the child would be killed early.
  auto remainingMs = [&]() -> int {
    if (!limited) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  };

  int status = 0;
  bool reaped = false;
  bool open = true;
  bool timedOut = false;
  // Phase 1: collect output until end of file or until the child is gone (a background
  // grandchild may keep the pipe open; it does not hold up the result).
  while (open && !reaped) {
    int left = remainingMs();
    if (limited && left == 0) {
      timedOut = true;
      break;
    }
    pollfd p{readEnd.get(), POLLIN, 0};
    int wait = left < 0 || left > 50 ? 50 : left;
    int ready = ::poll(&p, 1, wait);
    if (ready > 0) open = drain(readEnd.get(), output_);
    if (open && child.reapIfEnded(status) == 1) {
      reaped = true;
      drain(readEnd.get(), output_);
    }
  }
  // Phase 2: the pipe is closed; wait for the exit within the limit.
  auto pause = std::chrono::milliseconds(1);
  while (!reaped && !timedOut) {
    const int r = child.reapIfEnded(status);
    if (r == 1) {
      reaped = true;
      break;
    }
    if (r < 0) break;
    if (limited && remainingMs() == 0) {
      timedOut = true;
      break;
    }
    // Never past the deadline: a limit is kept to the millisecond, not to the polling step.
    const int left = remainingMs();
    std::this_thread::sleep_for(left < 0 ? pause : std::min(pause, std::chrono::milliseconds(left)));
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
  if (timedOut) {
    ::killpg(pid, SIGKILL);
    child.reap(status);
    drain(readEnd.get(), output_);
    waitStatus_ = status;
    setErrorMessage("'%s' did not finish within %d ms and was killed", program, timeoutMs);
    return TimedOut;
  }
  if (!reaped) {
    setErrorMessage("lost the child of '%s': %s", program, std::strerror(errno));
    return StartFailed;
  }
  waitStatus_ = status;
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    if (code != 0) setErrorMessage("'%s' exited with status %d", program, code);
    return code;
  }
  int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (signal == SIGKILL && isStopping()) {
    setErrorMessage("'%s' was stopped: the process is stopping", program);
    return Stopped;
  }
  setErrorMessage("'%s' was ended by signal %d", program, signal);
  return 128 + signal;
}

void GenExec::stopAll() {
  std::lock_guard lock(runningMutex);
  stoppingAll = true;
  for (const pid_t pid : runningChildren) ::killpg(pid, SIGKILL);
}

}  // namespace KXB
