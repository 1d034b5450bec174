// kxbctl: sends one request to a running kxbagent and prints what comes back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBAgentHost.h"
#include "kxb/KXBHostClient.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestRouter.h"

namespace {

// Status 2 also covers wrong usage and unreadable input, so it does not prove that the host is
// down.
constexpr int kExitAnswered = 0;
constexpr int kExitErrorAnswer = 1;
constexpr int kExitUnreachable = 2;
constexpr int kExitNotWritten = 3;

const char kUsage[] =
    "usage: kxbctl [--socket PATH | --state DIR] OPERATOR COMMAND [BODY_FILE|-]\n"
    "\n"
    "Sends one request to the kxbagent host and prints its answer.\n"
    "\n"
    "  OPERATOR     the operator id, e.g. management_node\n"
    "  COMMAND      the command, e.g. get_hn_settings\n"
    "  BODY_FILE    the request's arguments as a message in XML text form; '-' reads\n"
    "               standard input; none sends no arguments. The children of the body's\n"
    "               root element become the arguments, e.g.\n"
    "                 <body><_1866>3f2504e0-4f89-11d3-9a0c-0305e82c3301</_1866></body>\n"
    "  --socket PATH  the host's socket\n"
    "  --state DIR    the host's state folder; its socket is DIR/kxbagent.sock\n"
    "                 (default: ./state)\n"
    "\n"
    "Progress reports are printed to standard error, one line each, as they arrive\n"
    "(\"start: TITLE - SUBTITLE\", \"timeout: N s\", \"progress: TEXT (CURRENT/TOTAL)\",\n"
    "\"finish\");\n"
    "the answer is printed to standard output as indented XML.\n"
    "\n"
    "Exit status: 0 the answer is a result or ok; 1 the answer is an error;\n"
    "2 the host cannot be reached, the connection ended without an answer, or the\n"
    "input is not a valid message; 3 the answer or a progress report could not be\n"
    "written (e.g. the disk is full): the request may have been carried out.\n";

// Returns the exit status so that main can print and leave in one statement.
int usageError(const char* text) {
  std::fprintf(stderr, "kxbctl: %s\n\n%s", text, kUsage);
  return kExitUnreachable;
}

bool readBody(const std::string& source, std::string& text) {
  if (source == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  // For an empty file this sets failbit on content, but the text is then simply empty and is left
  // to the message parser to judge.
  content << in.rdbuf();
  text = content.str();
  return true;
}

// Writes text whole to out, flushed, so a full disk or a closed pipe is seen here and not lost
// in the exit's flush. false, with errno, when it was not written.
bool writeAll(std::FILE* out, const std::string& text) {
  // The flush is tried only after the whole text was accepted; a short fwrite already counts as
  // failure.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

// Takes the error as a value because a progress failure is reported long after it happened, when
// errno may hold something else.
int notWritten(const char* what, int error) {
  std::fprintf(stderr, "kxbctl: cannot write %s: %s\n", what, std::strerror(error));
  return kExitNotWritten;
}

}  // namespace

// Goes from arguments to body, envelope, call and answer, and leaves at the first step that fails.
// Nothing is sent until the body has parsed and the envelope is built, so input errors never reach
// the host.
int main(int argc, char** argv) {
  std::string socketPath = std::string("state/") + KXB::KXBAgentHost::kSocketName;
  std::string positional[3];
  int positionals = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitAnswered;
    }
    if (arg == "--socket" || arg == "--state") {
      if (i + 1 == argc) return usageError((arg + " needs a value").c_str());
      // Both options write the same variable, so the last one wins: "--state a --socket b"
      // connects to b.
      socketPath = argv[++i];
      if (arg == "--state") socketPath += std::string("/") + KXB::KXBAgentHost::kSocketName;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      // A lone "-" does not come here; it counts as a positional and, in third place, selects
      // standard input.
      return usageError(("unknown option " + arg).c_str());
    } else if (positionals == 3) {
      // Keeps the index below within the three slots of positional.
      return usageError("too many arguments");
    } else {
      positional[positionals++] = arg;
    }
  }
  if (positionals < 2) return usageError("OPERATOR and COMMAND are required");

  // Stays null without a third argument, which makes a request without arguments; an empty body
  // file is instead parsed as a message.
  std::unique_ptr<KXB::KXBMessage> body;
  if (positionals == 3) {
    std::string text;
    if (!readBody(positional[2], text)) {
      std::fprintf(stderr, "kxbctl: cannot read %s: %s\n", positional[2].c_str(), std::strerror(errno));
      return kExitUnreachable;
    }
    body = std::make_unique<KXB::KXBMessage>();
    if (body->fromText(text) != 0) {
      std::fprintf(stderr, "kxbctl: %s is not a valid message: %s\n", positional[2].c_str(),
                   KXB::getErrorMessage());
      return kExitUnreachable;
    }
  }
  const std::unique_ptr<KXB::KXBMessage> envelope = KXB::makeRequest(positional[0], positional[1], body.get());
  if (!envelope) {
    std::fprintf(stderr, "kxbctl: \"%s\" is not a valid command name\n", positional[1].c_str());
    return kExitUnreachable;
  }
  const std::string request = envelope->toText();

  std::string answerText;
  int progressError = 0;  // the first failed write of a report; the answer is still awaited
  // Failures to connect and a connection lost before the answer both arrive as exceptions. Reports
  // printed until then stay on standard error.
  try {
    KXB::KXBHostClient client(socketPath);
    answerText = client.call(request, [&progressError](std::string_view reportText) {
      // One readable line per report ("start: …", "progress: … (1/3)", "finish"); a
      // report that is not a valid message is shown as it came.
      KXB::KXBMessage report;
      const std::string line = report.fromText(reportText) == 0 ? KXB::describeProgress(report)
                                                                : "progress: " + std::string(reportText);
      // A failed write does not end the call, since the host may already be carrying out the
      // request; the first error is kept for the exit status.
      if (!writeAll(stderr, line + "\n") && progressError == 0) progressError = errno != 0 ? errno : EIO;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxbctl: %s\n", e.what());
    return kExitUnreachable;
  }
  KXB::KXBMessage answer;
  // Parsed before printing, so standard output stays empty when the answer is not a message.
  if (answer.fromText(answerText) != 0) {
    std::fprintf(stderr, "kxbctl: the host's answer is not a valid message: %s\n", KXB::getErrorMessage());
    return kExitUnreachable;
  }
  // Cleared so that an older error is not blamed on this write; if the write fails without setting
  // errno, EIO is reported.
  errno = 0;
  if (!writeAll(stdout, answer.toText(KXB::KXBMessage::TextIndent)))
    return notWritten("the answer to standard output", errno != 0 ? errno : EIO);
  // Checked after the answer is out, so a lost report does not cost the caller the result. It
  // takes precedence over the answer's kind: an error answer with a lost report exits with 3, not
  // 1.
  if (progressError != 0) return notWritten("the progress reports to standard error", progressError);
  return KXB::inspectAnswer(answer).kind == KXB::KXBAnswerStatus::Kind::Error ? kExitErrorAnswer
                                                                               : kExitAnswered;
}
