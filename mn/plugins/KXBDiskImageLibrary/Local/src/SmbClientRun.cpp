#include "SmbClientRun.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

#include "ShareListing.h"
#include "ShareScratchFolder.h"
#include "kxb/ErrorMessage.h"
#include "kxb/HWExec.h"
#include "kxb/KXBSecretMask.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/Log2.h"

namespace KXB::SmbClient {

namespace {

constexpr int kTimeoutMs = 80000;

// The text of this thread's last run when the share answered that a name is not there. The
// share's users ask "is it there?" by listing it (a template's folder before it is made, a
// file before it is replaced), so that answer, and every failure that merely wraps it, is
// logged at debug level.
thread_local std::string tNotThereText;
// The text of this thread's last run when the share, or what the client gave for it, failed
// it: a wrong password, an unknown host, a share that is down, a refused name. That is the
// client's or the share's business, told in the answer, and no error of this host: it and
// every failure that wraps it are logged at level 3. What fails on the host's side (its
// scratch files, starting smbclient) is logged at level 1.
thread_local std::string tShareFailedText;

// Whether this thread's last run was ended, or never started, because the host is stopping
// (GenExec::stopAll): what it did not finish says nothing of the share.
thread_local bool tStopped = false;

// When the share work of this thread must end (KXBShareConnection::TimeBound); none: no bound.
thread_local std::optional<std::chrono::steady_clock::time_point> tDeadline;
// The share paths a bound of this thread marked down, innermost last.
thread_local std::vector<std::string> tDownShares;

bool saysNotThere(const std::string& token) {
  return token == "NT_STATUS_NO_SUCH_FILE" || token == "NT_STATUS_OBJECT_NAME_NOT_FOUND" ||
         token == "NT_STATUS_OBJECT_PATH_NOT_FOUND";
}

bool hasLineBreakOrNul(const std::string& value) { return value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// Host names, IP addresses and share names as an administrator writes them; never a
// leading '-', never a quote, blank or control character.
bool isSafeName(const std::string& name, bool share) {
  if (name.empty() || name.front() == '-') return false;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (!plain && !(share && c == '$')) return false;
  }
  return true;
}

// Reports a failure of the run that the share or the client's input caused; always false.
bool refused(const std::string& text) {
  tShareFailedText = text;
  fail("smbclientApi", 0, text);
  return false;
}

// Reports a failure of the run on the host's side; always false.
bool failedHere(const std::string& text) {
  fail("smbclientApi", 0, text);
  return false;
}

}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  va_end(args);
  return text;
}

int fail(const char* function, int code, const std::string& text) {
  setErrorMessageText(text);
  const auto wraps = [&text](const std::string& inner) { return !inner.empty() && text.find(inner) != std::string::npos; };
  const int level = wraps(tNotThereText) ? Log2::Trace : wraps(tShareFailedText) ? Log2::Warning : Log2::Error;
  KXB_LOG2(KXB_COMPONENT).put(level, "[%s] %s", function, text.c_str());
  return code;
}

bool isSafeCommandValue(std::string_view value) {
  return value.find_first_of(std::string_view("\";\r\n\0", 5)) == std::string_view::npos;
}

std::string commandLine(const char* function, std::string_view verb, std::initializer_list<std::string_view> args) {
  std::string command(verb);
  for (std::string_view arg : args) {
    if (!isSafeCommandValue(arg)) {
      fail(function, KXBShareConnection::kFailure,
           format("Refused name '%.*s': it holds '\"', ';', a line break or NUL", static_cast<int>(arg.size()), arg.data()));
      return std::string();
    }
    command.append(" \"").append(arg).append("\"");
  }
  return command;
}

const char* refusedCredentials(const std::string& user, const std::string& password) {
  if (hasLineBreakOrNul(user) || user.find('%') != std::string::npos)
    return "Refused user name: it holds a line break, NUL or '%'";
  if (hasLineBreakOrNul(password)) return "Refused password: it holds a line break or NUL";
  return nullptr;
}

bool splitSafeSharePath(const std::string& sharePath, std::string& service, std::string& folder) {
  if (!KXBShareConnection::isUNCPath(sharePath) || hasLineBreakOrNul(sharePath)) return false;
  std::string s, f;
  if (!KXBShareConnection::splitSharePath(sharePath, s, f)) return false;
  const std::size_t hostEnd = s.find('\\', 2);
  if (!isSafeName(s.substr(2, hostEnd - 2), false) || !isSafeName(s.substr(hostEnd + 1), true)) return false;
  service = s;
  folder = f;
  return true;
}

bool run(const KXBShareClientSettings& client, const std::string& sharePath, const std::string& user,
         const std::string& password, const std::string& command, std::string& output) {
  tNotThereText.clear();
  tShareFailedText.clear();
  tStopped = false;
  std::string service, folder;
  if (!splitSafeSharePath(sharePath, service, folder))
    return refused(format("Error share path: %s", sharePath.c_str()));
  if (const char* why = refusedCredentials(user, password)) return refused(why);
  if (hasLineBreakOrNul(command))
    return refused(format("Refused command '%s': it holds a line break", command.c_str()));

  ShareScratchFolder scratch;
  if (!scratch.ok()) return failedHere(getErrorMessage());
  // The user goes in the credentials file, the password in a file of its own named by
  // PASSWD_FILE: smbclient trims blanks around a value of the credentials file, and a password
  // may begin or end with one. The environment carries only the file's name.
  if (scratch.writePrivateFile("credentials", "username = " + (user.empty() ? std::string("guest") : user) + "\n") != 0 ||
      scratch.writePrivateFile("password", password) != 0)
    return failedHere(getErrorMessage());
  const GenExec::Environment environment{{"PASSWD_FILE", scratch.folder() + "/password"}};

  std::vector<std::string> argv{"smbclient", service, "-A", scratch.folder() + "/credentials", "-D", folder, "-c", command};
  if (client.port > 0) {
    argv.push_back("-p");
    argv.push_back(std::to_string(client.port));
  }
  int limitMs = kTimeoutMs;
  if (tDeadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*tDeadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return refused(format("Timed out: no time was left for share '%s'", sharePath.c_str()));
    if (left.count() < limitMs) limitMs = static_cast<int>(left.count());
  }
  HWExec exec;
  const int result = exec.execWithOutputError(argv, &environment, limitMs);
  tStopped = result == GenExec::Stopped;
  output = exec.getOutput();
  const std::string token = ShareListing::findStatusToken(output);
  // What the child printed helps only when it failed; a listing that went well is debug detail.
  // smbclient may echo what it was given: its words pass the mask with this run's password.
  KXBSecretMask mask;
  mask.add(password);
  const bool failed = !token.empty() || result != 0;
  KXB_LOG2(KXB_COMPONENT).put(failed && !saysNotThere(token) ? 3 : Log2::Trace, "[%s] path '%s', output '%s'",
                              "smbclientApi", sharePath.c_str(), mask.apply(output).c_str());

  if (!token.empty()) {
    output = token;
    const std::string text = format("Failed to connect to network share '%s' as user '%s': %s", sharePath.c_str(),
                                    user.c_str(), ShareListing::statusText(token).c_str());
    if (saysNotThere(token)) tNotThereText = text;
    return refused(text);
  }
  if (result != 0) {
    return refused(format("Failed to execute command '%s' on share '%s'", command.c_str(), sharePath.c_str()));
  }
  return true;
}

}  // namespace KXB::SmbClient

namespace KXB {

KXBShareConnection::TimeBound::TimeBound(std::chrono::milliseconds time)
    : m_previous(SmbClient::tDeadline), m_marked(SmbClient::tDownShares.size()) {
  const auto end = std::chrono::steady_clock::now() + time;
  if (!SmbClient::tDeadline || end < *SmbClient::tDeadline) SmbClient::tDeadline = end;
}

KXBShareConnection::TimeBound::~TimeBound() {
  SmbClient::tDeadline = m_previous;
  SmbClient::tDownShares.resize(m_marked);
}

void KXBShareConnection::TimeBound::markDown(const std::string& sharePath) {
  SmbClient::tDownShares.push_back(sharePath);
}

bool KXBShareConnection::stoppedByHost() { return SmbClient::tStopped; }

bool KXBShareConnection::foundDown(const std::string& sharePath) {
  for (const std::string& down : SmbClient::tDownShares)
    if (down == sharePath) return true;
  return false;
}

}  // namespace KXB
