/*
 * Starts the agent binary as a child process for a test, watches it and ends it, and also runs
 * short programs to completion while capturing their output. The constructor returns only once the
 * agent's socket accepts a client, so a built object is ready for requests. The member pid_ ties
 * the methods together: it is positive while the child has not been collected, and waitForExit
 * sets it to -1 when it has. The agent's output and log stay in the state folder, from which
 * failure messages quote the ends.
 */
#include "kxb/KXBAgentProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "kxb/KXBHostClient.h"

namespace KXB {

namespace {

// Follows the shell's convention: a child ended by SIGKILL (9) gives 128 + 9 = 137, so a kill
// differs from a plain exit with 9.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A file that cannot be opened gives an empty string, so diagnostics work even before the agent
// has written anything.
std::string fileTail(const std::string& path, std::size_t keep = 4000) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > keep ? all.substr(all.size() - keep) : all;
}

// The pointers lead into the strings of words, which must stay alive and unchanged until execv.
// The closing null marks the end of the list for execv.
std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

KXBAgentProcess::KXBAgentProcess(const std::string& binary, const std::string& config,
                                 const std::string& stateFolder, std::chrono::seconds startTimeout)
    : stateFolder_(stateFolder), socketPath_(stateFolder + "/kxbagent.sock") {
  ::mkdir(stateFolder.c_str(), 0700);
  const std::string outPath = stateFolder + "/kxbagent.out";
  std::vector<std::string> words = {binary, "--config", config, "--state", stateFolder};
  // Prepared before the fork, because the child of a threaded process may not allocate memory
  // safely before execv.
  std::vector<char*> argv = argvOf(words);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Appending keeps the output of an earlier run when a test starts the agent again in the same
    // state folder.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + startTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // An agent that dies early is reported at once instead of after the whole timeout; a binary
    // that cannot be executed shows up here as exit code 127.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("kxbagent exited with " + std::to_string(exitCodeOf(status)) +
                               " while starting:\n" + diagnostics());
    }
    try {
      // Connecting is the readiness check; the probe is dropped again without sending a request.
      KXBHostClient probe(socketPath_);
      return;
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // A throwing constructor runs no destructor, so the child must be ended here or it would outlive
  // the test.
  stop();
  throw std::runtime_error("kxbagent did not open its socket in time:\n" + diagnostics());
}

KXBAgentProcess::~KXBAgentProcess() {
  if (pid_ > 0) stop();
}

// Returns -1 when the child still runs at the deadline. The status is checked at least once, even
// with a zero timeout, and pid_ is cleared on success because the system may reuse a collected
// pid.
int KXBAgentProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return exitCodeOf(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

// Asks with SIGTERM first and forces with SIGKILL after the timeout. A child that has died but was
// not collected still gives its own exit code, since the kernel keeps the status until waitpid.
int KXBAgentProcess::stop(std::chrono::seconds timeout) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  if (const int code = waitForExit(timeout); code >= 0) return code;
  ::kill(pid_, SIGKILL);
  return waitForExit(std::chrono::seconds(10));
}

std::string KXBAgentProcess::diagnostics() const {
  return "--- output ---\n" + fileTail(stateFolder_ + "/kxbagent.out") + "--- log ---\n" +
         fileTail(stateFolder_ + "/kxbagent.log");
}

std::vector<std::string> KXBAgentProcess::errorLogLines() const {
  std::vector<std::string> lines;
  std::ifstream log(stateFolder_ + "/kxbagent.log");
  for (std::string line; std::getline(log, line);)
    if (line.find(" [1] ") != std::string::npos) lines.push_back(line);
  return lines;
}

KXBProgramRun runProgram(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& input) {
  int toChild[2], fromOut[2], fromErr[2];
  // O_CLOEXEC closes the child's spare pipe ends at execv, while the copies made by dup2 stay
  // open. Otherwise the child would hold the write end of its own input and never see it end.
  if (::pipe2(toChild, O_CLOEXEC) || ::pipe2(fromOut, O_CLOEXEC) || ::pipe2(fromErr, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  std::vector<std::string> words = {binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = argvOf(words);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromOut[1], 1);
    ::dup2(fromErr[1], 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromOut[1]);
  ::close(fromErr[1]);
  ::fcntl(toChild[1], F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);  // the child may exit without reading all its input

  KXBProgramRun run;
  std::size_t written = 0;
  int inFd = toChild[1];
  // With nothing to send, closing at once gives the child an immediate end of input.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int open = 2;
  // Serves all pipes in one loop until both outputs have ended, so neither process blocks forever
  // on a full pipe while the other waits.
  while (open > 0) {
    pollfd fds[3] = {{fromOut[0], POLLIN, 0}, {fromErr[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (::poll(fds, inFd >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        (i == 0 ? fromOut[0] : fromErr[0]) = -1;
        --open;
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      // The pipe may take only part of the input; written marks where the next round goes on.
      const ssize_t put = ::write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // On an error other than a full pipe, such as EPIPE, the rest is given up so that the pipe
      // gets closed.
      if (put < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  // Still open when the child closed both outputs before taking all its input.
  if (inFd >= 0) ::close(inFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = exitCodeOf(status);
  return run;
}

}  // namespace KXB
