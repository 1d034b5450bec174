// KXBException: the error of an operation, a code and a text. Operations raise it deep
// inside (throwIfFalseImpl, throwErrorImpl) and turn it back into the code at their edge
// with processException, which also makes the text this thread's last-error text.
#pragma once

#include <exception>
#include <string>

namespace KXB {

class KXBException : public std::exception {
 public:
  KXBException(int code, const char* text) : code_(code), text_(text ? text : "") {}
  KXBException(int code, std::string text) : code_(code), text_(std::move(text)) {}

  int code() const noexcept { return code_; }
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;          // the code the operation is to return
  std::string text_;  // the error text
};

// Raises a copy of the exception. Never returns; file and line name the raising site
// (logged at trace level).
[[noreturn]] void throwErrorImpl(const KXBException& exception, const char* file, int line);

// Does nothing when the condition holds; otherwise raises KXBException(code, text).
inline void throwIfFalseImpl(bool condition, int code, const char* text, const char* file, int line) {
  if (!condition) [[unlikely]]
    throwErrorImpl(KXBException(code, text), file, line);
}

// Returns the exception's code and makes its text this thread's last-error text.
int processException(const KXBException& exception);

}  // namespace KXB

// Call-site forms that pass the raising site's path and line.
#define KXB_THROW_IF_FALSE(condition, code, text) \
  ::KXB::throwIfFalseImpl(static_cast<bool>(condition), (code), (text), __FILE__, __LINE__)
#define KXB_THROW_ERROR(code, text) \
  ::KXB::throwErrorImpl(::KXB::KXBException((code), (text)), __FILE__, __LINE__)
