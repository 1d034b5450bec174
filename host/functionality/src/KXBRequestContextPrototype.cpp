/*
 * Formats progress messages in the manner of printf and passes the text to the current client and,
 * if there is one, to the request's handler. The text is measured first and then printed into a
 * string of that size, so its length has no fixed limit.
 */
#include "kxb/KXBRequestContextPrototype.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

KXBRequestContextPrototype::KXBRequestContextPrototype(KXBAccessProviderSP accessProvider)
    : accessProvider(std::move(accessProvider)) {}

KXBRequestContextPrototype::~KXBRequestContextPrototype() = default;

void KXBRequestContextPrototype::freportProgress(const char* format, ...) {
  if (!format) return;
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring pass uses up args, so the printing pass needs a copy taken before it.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // An empty result or a formatting error leaves the text empty, and it is still reported.
  if (length > 0) {
    // One more character for the terminator, cut off again below: a text of 3 characters is
    // printed into 4.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  reportToCurrentClient(text);
  if (handler) handler->handleProgress(KXBRequestProgressData{0, text});
}

}  // namespace KXB
