#include "kxb/KXBPrivateMariaDb.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "sqbind/ASSession.h"

namespace KXB {

namespace {

// sockaddr_un's sun_path holds 108 bytes with the terminator.
constexpr std::size_t kMaxSocketPath = 107;

std::string currentUser() {
  struct passwd* pw = getpwuid(geteuid());
  if (!pw) throw std::runtime_error("cannot find the name of the current user");
  return pw->pw_name;
}

// The end of a program's output for a message, about bytes long: whole lines, so that no word
// of the first is cut in two; a single line longer than that is cut after a blank.
std::string tail(const std::filesystem::path& file, std::size_t bytes = 2000) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() <= bytes) return text;
  std::size_t from = text.size() - bytes;
  if (text[from - 1] != '\n') {
    const std::size_t lineEnd = text.find('\n', from);
    if (lineEnd != std::string::npos && lineEnd + 1 < text.size()) {
      from = lineEnd + 1;
    } else if (const std::size_t blank = text.find(' ', from); blank != std::string::npos) {
      from = blank + 1;
    }
  }
  return text.substr(from);
}

// Starts a program with its output going into a log file; returns its pid.
// The child closes every descriptor but the log, whatever its number: a daemon must not
// hold the pipes of whoever started us (CTest waits for them to close), nor the host's
// sockets or its lock on the state folder after the host has gone.
// newSession: the child leaves our session and process group, so a terminal's Ctrl-C
// reaches us, not it (we stop it in order).
// bound: the child gets SIGTERM (a clean shutdown for mariadbd) when the calling thread
// ends, which includes every end of the process, kill -9 too. PR_SET_PDEATHSIG is kept
// across exec and needs no helper process, unlike a pipe whose EOF something would
// have to watch; that it follows the forking thread rather than the process is why the
// caller must start the server on a thread that lives as long as the server should.
pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& log, bool newSession, bool bound) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const long maxFd = sysconf(_SC_OPEN_MAX);  // for kernels without close_range
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (bound) {
      if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) _exit(127);
      if (getppid() != parent) _exit(127);  // the parent ended before the line above
    }
    if (newSession) setsid();
    int in = open("/dev/null", O_RDONLY);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (close_range(3, ~0U, 0) != 0)
      for (long fd = 3; fd < maxFd; ++fd) close(static_cast<int>(fd));
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findProgram(const char* name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  throw std::runtime_error(std::string("cannot find ") + name);
}

}  // namespace

KXBPrivateMariaDb::KXBPrivateMariaDb(std::filesystem::path stateDir, std::vector<std::string> serverOptions,
                                     Lifetime lifetime)
    : stateDir_(std::filesystem::absolute(stateDir)), serverOptions_(std::move(serverOptions)), lifetime_(lifetime) {}

KXBRdbmsSettings KXBPrivateMariaDb::settings(const std::string& database) const {
  KXBRdbmsSettings s;
  s.socket = socketPath().string();
  s.user = currentUser();
  s.database = database;
  return s;
}

bool KXBPrivateMariaDb::isRunning() const {
  if (!std::filesystem::exists(socketPath())) return false;
  try {
    ASSession probe(settings());
    return true;
  } catch (const AException&) {
    return false;
  }
}

// Temporary tables go to the state folder, not /tmp: servers that share a temporary folder
// can trip over each other's files (several installs at once fail "Error on delete of
// '/tmp/#sql-temptable-...'").
std::string KXBPrivateMariaDb::tmpdirOption() const {
  std::filesystem::create_directories(stateDir_ / "tmp");
  return "--tmpdir=" + (stateDir_ / "tmp").string();
}

int KXBPrivateMariaDb::pidFromFile() const {
  std::ifstream in(stateDir_ / "mariadbd.pid");
  int pid = 0;
  in >> pid;
  return pid;
}

void KXBPrivateMariaDb::install() {
  std::filesystem::path log = stateDir_ / "install.log";
  std::vector<std::string> argv = {findProgram("mariadb-install-db"), "--no-defaults",
                                   "--datadir=" + (stateDir_ / "data").string(), tmpdirOption(),
                                   "--auth-root-authentication-method=socket", "--skip-test-db"};
  // Run as the current user, whoever that is; root needs saying so.
  argv.push_back("--user=" + currentUser());
  if (waitExit(spawn(argv, log, false, lifetime_ == Lifetime::BoundToThread)) != 0)
    throw std::runtime_error("mariadb-install-db failed:\n" + tail(log));
}

void KXBPrivateMariaDb::start() {
  if (socketPath().string().size() > kMaxSocketPath)
    throw std::runtime_error("the socket path " + socketPath().string() + " is too long for a Unix socket");
  std::filesystem::create_directories(stateDir_);
  std::filesystem::permissions(stateDir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  if (isRunning()) {
    if (lifetime_ == Lifetime::Detached) return;
    stop();  // not ours to watch, and it would outlive us
  }
  if (!std::filesystem::exists(stateDir_ / "data" / "mysql")) install();

  std::filesystem::path log = stateDir_ / "error.log";
  std::vector<std::string> argv = {findProgram("mariadbd"),
                                   "--no-defaults",
                                   "--datadir=" + (stateDir_ / "data").string(),
                                   tmpdirOption(),
                                   "--socket=" + socketPath().string(),
                                   "--pid-file=" + (stateDir_ / "mariadbd.pid").string(),
                                   "--log-error=" + log.string(),
                                   "--skip-networking",
                                   "--character-set-server=utf8mb4",
                                   "--collation-server=utf8mb4_bin",
                                   "--default-time-zone=+00:00"};
  if (geteuid() == 0) argv.push_back("--user=root");
  argv.insert(argv.end(), serverOptions_.begin(), serverOptions_.end());
  const bool bound = lifetime_ == Lifetime::BoundToThread;
  pid_t pid = spawn(argv, stateDir_ / "mariadbd.out", true, bound);

  auto deadline = std::chrono::steady_clock::now() + kServerDeadline;
  while (!isRunning()) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      throw std::runtime_error("mariadbd exited at start:\n" + tail(log));
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitExit(pid);
      throw std::runtime_error("mariadbd did not answer within " + std::to_string(kServerDeadline.count()) +
                               " s:\n" + tail(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (bound) serverPid_ = pid;
}

bool KXBPrivateMariaDb::serverEnded(int* status) {
  if (serverPid_ <= 0) return false;
  int st = 0;
  const pid_t got = waitpid(serverPid_, &st, WNOHANG);
  if (got == 0 || (got < 0 && errno == EINTR)) return false;
  // got < 0 (ECHILD): someone reaped it already (SIGCHLD ignored); it has ended all the same.
  serverPid_ = 0;
  if (status) *status = got < 0 ? 0 : st;
  return true;
}

void KXBPrivateMariaDb::stop() {
  int pid = pidFromFile();
  if (pid <= 0 || kill(pid, 0) != 0) return;
  // A stale pid file may name a process that is not ours any more.
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  if (name != "mariadbd" && name != "mysqld") return;
  kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kServerDeadline;
  for (;;) {
    // Our own child would linger as a zombie: reap it if it is one.
    if (waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0) {
      if (pid == serverPid_) serverPid_ = 0;
      return;
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("mariadbd " + std::to_string(pid) + " did not stop within " +
                               std::to_string(kServerDeadline.count()) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace KXB
