// KXBFormatArg: one printf argument of an error answer, kept with its type. Error texts
// are built from a table's format and the arguments a handler passed; a handler may pass
// arguments meant for its own table while the code falls back to the generic table, so
// the formatter must never read an argument that is not there or read one as the wrong
// type. Holding the arguments by value with their kind makes that impossible: a missing
// argument prints nothing, a mismatched one is converted.
//
// Representation: a text view or a number. A text argument refers to the caller's
// characters; the argument must not outlive them (it lives for one call).
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace KXB {

class KXBFormatArg {
 public:
  enum class Kind { Text, Signed, Unsigned, Real };

  KXBFormatArg(const char* text) noexcept : kind_(Kind::Text), text_(text ? text : "") {}
  KXBFormatArg(std::string_view text) noexcept : kind_(Kind::Text), text_(text) {}
  KXBFormatArg(const std::string& text) noexcept : kind_(Kind::Text), text_(text) {}
  template <std::signed_integral T>
  KXBFormatArg(T value) noexcept : kind_(Kind::Signed), signed_(value) {}
  template <std::unsigned_integral T>
  KXBFormatArg(T value) noexcept : kind_(Kind::Unsigned), unsigned_(value) {}
  KXBFormatArg(double value) noexcept : kind_(Kind::Real), real_(value) {}

  Kind kind() const noexcept { return kind_; }
  std::string_view text() const noexcept { return text_; }
  long long asSigned() const noexcept;
  unsigned long long asUnsigned() const noexcept;
  double asReal() const noexcept;
  // Any argument as text (numbers in decimal).
  std::string asText() const;

 private:
  Kind kind_;
  std::string_view text_;
  union {
    long long signed_ = 0;
    unsigned long long unsigned_;
    double real_;
  };
};

// printf-style formatting over typed arguments taken in order. Supports flags, width,
// precision and the conversions d i u o x X c e E f F g G a A s p and %%; length
// modifiers are accepted and ignored; %n and '*' widths are never honoured.
std::string formatWithArgs(const char* format, std::span<const KXBFormatArg> args);

}  // namespace KXB
