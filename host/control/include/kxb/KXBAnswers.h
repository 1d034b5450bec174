// The answer elements every operator writes: the ok element and the error element
// (layout in KXBRequestRouter.h). The operator bases' addOk / addError / saddError and the
// router's own error answers all go through here, so clients read one form.
// Free functions over the caller's iterator; no shared state.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "kxb/KXBErrors.h"
#include "kxb/KXBFormatArg.h"

namespace KXB {

class KXBMessage;
class KXBMessageIterator;

// Root name of answers.
inline constexpr const char* kAnswerRootName = "answer";

// Adds <ok/> under the element the iterator stands on; the cursor stays there.
void writeOkElement(KXBMessageIterator& answer);

// Adds <error><code>code</code><text>text</text></error>; the cursor stays.
void writeErrorElement(KXBMessageIterator& answer, int code, std::string_view text);

// The error element for code with the text built from the table's format (falling back to
// KXBErrors) and the arguments. An argument that is an empty text (no fresh last-error
// text) leaves the table's text alone: trailing separators are trimmed, never filled with
// an older text.
void writeTableError(KXBMessageIterator& answer, const KXBErrorTable& table, int code,
                     std::span<const KXBFormatArg> args);

// The text writeTableError writes.
std::string formatTableError(const KXBErrorTable& table, int code, std::span<const KXBFormatArg> args);

// A whole answer holding only an error element.
std::unique_ptr<KXBMessage> makeErrorAnswer(int code, std::string_view text);

// A whole answer holding only the error element for code, its text built from KXBErrors'
// format and the one argument: the host's own refusals read like the operators' answers.
std::unique_ptr<KXBMessage> makeGenericErrorAnswer(int code, std::string_view argument);

// When answer is an error 400 and a reader of request noted which element it could not
// read (KXBMessage::readFailure), a copy of answer whose error text ends with that, e.g.
// "Invalid request: eid is absent (element _1866 holds 'zz')"; null otherwise, also when
// the text already names the element.
std::unique_ptr<KXBMessage> namingUnreadableElement(const KXBMessage& answer, const KXBMessage& request);

}  // namespace KXB
