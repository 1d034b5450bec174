// The last-error text, one per thread. An operation sets it when it fails; the caller
// on the same thread reads it back for its answer or log. Threads never see each
// other's text.
#pragma once

#include <string_view>

namespace KXB {

// Sets this thread's last-error text, printf-style.
void setErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sets this thread's last-error text to the given characters unchanged (no formatting:
// safe for text that came from outside).
void setErrorMessageText(std::string_view text);

// Empties this thread's last-error text. The operator frame calls it before each
// operation so that an answer never carries a stale text.
void clearErrorMessage() noexcept;

// This thread's last-error text; empty when none was set. The pointer stays valid
// until the next set or clear on the same thread.
const char* getErrorMessage() noexcept;

}  // namespace KXB
