/*
 * Formats printf-style log messages and hands them with their source location to LogSink. A
 * message passes when its level is at or below the threshold; put without a level logs as Error.
 */
#include "kxb/Log2.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "kxb/LogSink.h"

namespace KXB {

namespace {

std::string_view orEmpty(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

void emit(const Log2& site, int level, const char* format, va_list args) {
  char small[512];
  va_list copy;
  // The first vsnprintf uses up the list it reads, so it gets a copy and args stays fresh for the
  // second pass.
  va_copy(copy, args);
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string large;
  std::string_view message;
  // If formatting fails, the raw format string is logged instead.
  if (needed < 0) {
    message = format;
  } else if (static_cast<std::size_t>(needed) < sizeof small) {
    message = std::string_view(small, static_cast<std::size_t>(needed));
  } else {
    large.resize(static_cast<std::size_t>(needed));
    // Text of 512 characters or more lands here; the extra byte is for the terminator that the
    // string already has room for.
    std::vsnprintf(large.data(), large.size() + 1, format, args);
    message = large;
  }
  LogSink::write(LogRecord{level, orEmpty(site.component()), orEmpty(site.file()), site.line(),
                           orEmpty(site.function()), orEmpty(site.signature()), message});
}

}  // namespace

bool Log2::enabled(int level) noexcept { return level <= LogSink::threshold(); }

void Log2::put(int level, const char* format, ...) const {
  if (!enabled(level) || format == nullptr) return;
  va_list args;
  va_start(args, format);
  emit(*this, level, format, args);
  va_end(args);
}

void Log2::put(const char* format, ...) const {
  if (!enabled(Error) || format == nullptr) return;
  va_list args;
  va_start(args, format);
  emit(*this, Error, format, args);
  va_end(args);
}

}  // namespace KXB
