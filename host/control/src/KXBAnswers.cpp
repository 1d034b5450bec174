/*
 * Writes an operator's outcome as ok or error elements and builds whole error answers. For table
 * errors, formatTableError turns code and arguments into a text, writeErrorElement puts both under
 * the answer, and makeErrorAnswer does so in a new message. namingUnreadableElement works later,
 * on a finished answer, and adds the read failure the request recorded.
 */
#include "kxb/KXBAnswers.h"

#include <cctype>
#include <string>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

void writeOkElement(KXBMessageIterator& answer) {
  // A successful addChild leaves the iterator inside the new element, so leaveElement must follow;
  // after a failed one there is nothing to leave.
  if (answer.addChild(std::string("ok")) == 0) answer.leaveElement();
}

void writeErrorElement(KXBMessageIterator& answer, int code, std::string_view text) {
  if (answer.addChild(std::string("error")) != 0) return;
  answer.putValueInt(code, std::string("code"));
  answer.putValue(std::string(text), std::string("text"));
  answer.leaveElement();
}

std::string formatTableError(const KXBErrorTable& table, int code, std::span<const KXBFormatArg> args) {
  const char* format = findErrorFormat(table, code);
  if (!format) return "Error " + std::to_string(code);
  // With an empty argument "Access denied: %s" ends in a colon and a blank, which the loop below
  // cuts, leaving "Access denied".
  std::string text = formatWithArgs(format, args);
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  return text;
}

void writeTableError(KXBMessageIterator& answer, const KXBErrorTable& table, int code,
                     std::span<const KXBFormatArg> args) {
  writeErrorElement(answer, code, formatTableError(table, code, args));
}

std::unique_ptr<KXBMessage> makeErrorAnswer(int code, std::string_view text) {
  auto answer = std::make_unique<KXBMessage>(kAnswerRootName);
  KXBMessageIterator it(*answer);
  writeErrorElement(it, code, text);
  return answer;
}

std::unique_ptr<KXBMessage> makeGenericErrorAnswer(int code, std::string_view argument) {
  const KXBFormatArg args[] = {KXBFormatArg(argument)};
  return makeErrorAnswer(code, formatTableError(KXBErrors, code, args));
}

namespace {

// True when text already names the element at path by its own name ("_1032" of
// "_1322/_1624/_1032"), as a reader's own last-error text does.
bool namesElement(const std::string& text, const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const auto after = at + name.size();
    // A digit after the match means a longer name: "_1032" does not count as named in "_10325",
    // and the search goes on.
    if (after == text.size() || !std::isdigit(static_cast<unsigned char>(text[after]))) return true;
  }
  return false;
}

}  // namespace

// Null means the given answer stands: no read failure was recorded, the answer is not a
// bad-request error, or its text names the element already. Otherwise the result is a changed
// copy.
std::unique_ptr<KXBMessage> namingUnreadableElement(const KXBMessage& answer, const KXBMessage& request) {
  const std::string& failure = request.readFailure();
  if (failure.empty()) return nullptr;
  std::unique_ptr<const KXBMessageIterator> error(answer.getIterator());
  std::int32_t code = 0;
  std::string text;
  if (error->seek(std::string("error")) != 0 || error->getValueInt(code, std::string("code")) != 0 ||
      code != kErrorBadRequest || error->getValue(text, std::string("text")) != 0) {
    return nullptr;
  }
  if (namesElement(text, request.readFailureElement())) return nullptr;
  std::unique_ptr<KXBMessage> named(answer.copy());
  std::unique_ptr<KXBMessageIterator> it(named->getIterator());
  it->seek(std::string("error"));
  it->seek(std::string("text"));
  it->putValue(text + " (" + failure + ")");
  return named;
}

}  // namespace KXB
