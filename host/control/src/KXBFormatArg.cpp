/*
 * Formats printf-style text from typed values instead of C variable arguments. formatWithArgs
 * walks the format, rebuilds a conversion without its length modifier, takes the next argument and
 * converts it to the type that conversion needs. A conversion that does not match its argument
 * therefore prints a converted value instead of misreading memory. Arguments left over at the end
 * are ignored.
 */
#include "kxb/KXBFormatArg.h"

#include <cstdio>

namespace KXB {

long long KXBFormatArg::asSigned() const noexcept {
  switch (kind_) {
    case Kind::Signed: return signed_;
    case Kind::Unsigned: return static_cast<long long>(unsigned_);
    case Kind::Real: return static_cast<long long>(real_);
    case Kind::Text: break;
  }
  long long value = 0;
  // Copied into a string because sscanf needs a terminating null. Text such as "12abc" gives 12,
  // and text with no leading number leaves the 0.
  std::sscanf(std::string(text_).c_str(), "%lld", &value);
  return value;
}

unsigned long long KXBFormatArg::asUnsigned() const noexcept {
  // Other kinds go through the signed value, so a signed -1 wraps to 18446744073709551615.
  return kind_ == Kind::Unsigned ? unsigned_ : static_cast<unsigned long long>(asSigned());
}

double KXBFormatArg::asReal() const noexcept {
  switch (kind_) {
    case Kind::Real: return real_;
    case Kind::Signed: return static_cast<double>(signed_);
    case Kind::Unsigned: return static_cast<double>(unsigned_);
    case Kind::Text: break;
  }
  double value = 0;
  std::sscanf(std::string(text_).c_str(), "%lf", &value);
  return value;
}

std::string KXBFormatArg::asText() const {
  switch (kind_) {
    case Kind::Text: return std::string(text_);
    case Kind::Signed: return std::to_string(signed_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Real: return std::to_string(real_);
  }
  return {};
}

namespace {

// Runs snprintf with one conversion spec (flags, width, precision, conversion; no length
// modifier) and appends the result.
template <class T>
void appendFormatted(std::string& out, const std::string& spec, T value) {
  char buffer[128];
  // n is the full length without the null, even when the buffer was too small. 127 characters
  // still fit; 200 characters take the second pass with 201 bytes, and the extra one is cut off
  // again.
  int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  big.resize(static_cast<std::size_t>(n));
  out += big;
}

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLength(char c) {
  return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

}  // namespace

std::string formatWithArgs(const char* format, std::span<const KXBFormatArg> args) {
  std::string out;
  if (!format) return out;
  std::size_t next = 0;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      const char* start = p;
      while (*p && *p != '%') ++p;
      out.append(start, static_cast<std::size_t>(p - start));
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Collect "%[flags][width][.precision]" and skip length modifiers.
    std::string spec = "%";
    const char* q = p + 1;
    while (isFlag(*q)) spec += *q++;
    while (isDigit(*q) || *q == '*') {
      if (*q != '*') spec += *q;
      ++q;
    }
    if (*q == '.') {
      spec += *q++;
      while (isDigit(*q) || *q == '*') {
        if (*q != '*') spec += *q;
        ++q;
      }
    }
    while (isLength(*q)) ++q;
    // The length is dropped because the stored value has its own size: "%5ld" leaves "%5" here,
    // and the 'd' case below makes it "%5lld", so 42 prints with three leading spaces.
    const char conversion = *q;
    if (!conversion) {  // a lone '%' at the end: print it as it stands
      out.append(p);
      break;
    }
    p = q + 1;
    // Skipped before an argument is taken, so the next conversion still gets it.
    if (conversion == 'n') continue;  // never write through an argument
    const KXBFormatArg* arg = next < args.size() ? &args[next++] : nullptr;
    // Once the arguments run out a conversion prints nothing, but the literal text around it still
    // appears.
    if (!arg) continue;
    switch (conversion) {
      case 'd':
      case 'i':
        if (arg->kind() == KXBFormatArg::Kind::Text) {
          // Text given to an integer conversion is printed as it is, not turned into a number.
          appendFormatted(out, spec + 's', std::string(arg->text()).c_str());
        } else {
          appendFormatted(out, spec + "lld", arg->asSigned());
        }
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        appendFormatted(out, spec + "ll" + conversion, arg->asUnsigned());
        break;
      case 'c':
        // A number is taken as a character code, so 65 prints 'A'; empty text prints a space.
        appendFormatted(out, spec + 'c',
                        arg->kind() == KXBFormatArg::Kind::Text
                            ? (arg->text().empty() ? ' ' : static_cast<int>(arg->text()[0]))
                            : static_cast<int>(arg->asSigned()));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        appendFormatted(out, spec + conversion, arg->asReal());
        break;
      default:  // 's', 'p' and anything unknown print the argument as text
        // Width and precision then apply to the text form: "%.3s" with the real 3.5 cuts
        // "3.500000" to "3.5".
        appendFormatted(out, spec + 's', arg->asText().c_str());
        break;
    }
  }
  return out;
}

}  // namespace KXB
