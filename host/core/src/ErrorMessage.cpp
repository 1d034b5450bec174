/*
 * Keeps the last error text separately for each thread, so one thread's failure never overwrites
 * another's message.
 */
#include "kxb/ErrorMessage.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace KXB {

namespace {
thread_local std::string lastError;
}

void setErrorMessage(const char* format, ...) {
  if (format == nullptr) {
    lastError.clear();
    return;
  }
  char small[256];
  va_list args;
  va_start(args, format);
  int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) {
    lastError.assign(format);  // a broken format still leaves a usable text
    return;
  }
  // Equality means truncation, since the terminator needs a byte too: 255 characters fit, 256 take
  // the second pass.
  if (static_cast<std::size_t>(needed) < sizeof small) {
    lastError.assign(small, static_cast<std::size_t>(needed));
    return;
  }
  // Formatted apart from lastError, because an argument may point into the old message.
  std::string text(static_cast<std::size_t>(needed), '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  lastError = std::move(text);
}

void setErrorMessageText(std::string_view text) { lastError.assign(text); }

void clearErrorMessage() noexcept { lastError.clear(); }

// The pointer holds only until this thread next changes its message.
const char* getErrorMessage() noexcept { return lastError.c_str(); }

}  // namespace KXB
