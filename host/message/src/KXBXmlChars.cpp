/*
 * Checks that text contains only characters XML can carry, either in a single value or across a
 * whole raw document. Both checks decode UTF-8 with the same routine and stop at the first fault,
 * recording its byte offset, which describe turns into a sentence. The document check also walks
 * the markup for misplaced text, bad references and declarations it refuses. It counts element
 * depth but does not match tag names.
 */
#include "KXBXmlChars.h"

#include <cstdio>

namespace KXB::XmlChars {

namespace {

constexpr const char* kBadUtf8 = "invalid UTF-8";
constexpr const char* kBadChar = "character not allowed in XML";

// The length of the UTF-8 sequence at p (p < end) and its code point; 0 when the bytes are
// not one well-formed sequence (overlong forms, surrogates and values above U+10FFFF are not).
std::size_t decode(const unsigned char* p, const unsigned char* end, std::uint32_t& codePoint) noexcept {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The length test must come first, as p[1] may lie past the end. low and high apply to this
  // second byte only.
  if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) return 0;
  // Each further byte adds six bits. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC, the
  // euro sign.
  codePoint = codePoint << 6 | (p[1] & 0x3Fu);
  for (std::size_t k = 2; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (p[k] & 0x3Fu);
  }
  return length;
}

// Returns false so that a check can record its fault and fail in one statement. The last field
// tells describe that there is no code point to show.
bool fail(Fault& fault, std::size_t offset, const char* what) noexcept {
  fault = Fault{offset, what, 0, false};
  return false;
}

bool failAt(Fault& fault, std::size_t offset, const char* what, std::uint32_t codePoint) noexcept {
  fault = Fault{offset, what, codePoint, true};
  return false;
}

// Checks the characters of text[from, to); the offsets of faults count from text's start.
bool checkRange(std::string_view text, std::size_t from, std::size_t to, Fault& fault) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  // The end is that of the range, not of the text, so a sequence cut by the boundary counts as
  // malformed.
  const auto* const end = begin + to;
  for (const unsigned char* p = begin + from; p < end;) {
    if (*p >= 0x20 && *p < 0x80) {  // the common case: printable ASCII
      ++p;
      continue;
    }
    std::uint32_t codePoint = 0;
    const std::size_t length = decode(p, end, codePoint);
    if (length == 0) return fail(fault, static_cast<std::size_t>(p - begin), kBadUtf8);
    if (!isXmlChar(codePoint)) return failAt(fault, static_cast<std::size_t>(p - begin), kBadChar, codePoint);
    p += length;
  }
  return true;
}

bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// -1 is what ends the digit loop in reference(), at the ';' or at any other character.
int digitValue(char c, bool hex) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The walk over a document's raw text. Each member starts at a markup character and moves
// pos past what it checked.
class DocumentScan {
 public:
  // Keeps a view and a reference, so both the text and the fault must outlive the scan.
  DocumentScan(std::string_view text, Fault& fault) : text_(text), fault_(fault) {}

  bool run() noexcept {
    // The mark is skipped but still counted: offsets in faults are from the start of the text.
    std::size_t pos = text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a byte order mark
    int depth = 0;
    while (pos < text_.size()) {
      const char c = text_[pos];
      if (c == '<') {
        if (!markup(pos, depth)) return false;
      } else if (c == '&') {
        if (depth == 0) return fail(fault_, pos, "text outside the root element");
        if (!reference(pos)) return false;
      } else {
        // Text runs are split at every '>', so each one arrives here at pos and the two characters
        // before it can be checked.
        if (c == '>' && pos >= 2 && text_.compare(pos - 2, 2, "]]") == 0) {
          return fail(fault_, pos - 2, "\"]]>\" in text");
        }
        // Starts one past pos, so that a '>' at pos doesn't end its own run and the loop moves
        // forward.
        const std::size_t next = text_.find_first_of("<&>", pos + 1);
        const std::size_t stop = next == std::string_view::npos ? text_.size() : next;
        // Outside the root element only blanks may stand between markup.
        for (std::size_t k = pos; depth == 0 && k < stop; ++k) {
          if (!isBlank(text_[k])) return fail(fault_, k, "text outside the root element");
        }
        if (!checkRange(text_, pos, stop, fault_)) return false;
        pos = stop;
      }
    }
    return true;
  }

 private:
  // pos must not exceed the text's size, or compare throws. A remainder shorter than prefix simply
  // doesn't match.
  bool startsWith(std::size_t pos, std::string_view prefix) const noexcept {
    return text_.compare(pos, prefix.size(), prefix) == 0;
  }

  // A section that runs to its terminator (or the end): its characters only.
  bool section(std::size_t& pos, std::size_t bodyStart, std::string_view terminator) noexcept {
    const std::size_t found = text_.find(terminator, bodyStart);
    const std::size_t stop = found == std::string_view::npos ? text_.size() : found + terminator.size();
    if (!checkRange(text_, pos, stop, fault_)) return false;
    pos = stop;
    return true;
  }

  bool markup(std::size_t& pos, int& depth) noexcept {
    if (startsWith(pos, "<!--")) {
      const std::size_t body = pos + 4;
      // The first "--" after the opening must be the one that closes the comment: "<!--a--b-->"
      // fails at the dashes after a.
      const std::size_t dashes = text_.find("--", body);
      if (dashes != std::string_view::npos && !startsWith(dashes, "-->")) {
        return fail(fault_, dashes, "\"--\" inside a comment");
      }
      return section(pos, body, "-->");
    }
    if (startsWith(pos, "<![CDATA[")) return section(pos, pos + 9, "]]>");
    if (startsWith(pos, "<?")) return section(pos, pos + 2, "?>");
    // Comments and CDATA also begin with "<!", so this test has to come after theirs.
    if (startsWith(pos, "<!")) return fail(fault_, pos, "a document type declaration is not accepted");
    const bool endTag = startsWith(pos, "</");
    // Holds the open quote character, or 0 outside a value. It keeps the '>' in <a b="x>y"> from
    // ending the tag, and lets one kind of quote stand inside the other.
    char quote = 0;
    std::size_t p = pos + 1;
    while (p < text_.size()) {
      const char c = text_[p];
      if (quote != 0) {
        if (c == quote) {
          quote = 0;
          ++p;
        } else if (c == '<') {
          return fail(fault_, p, "'<' in an attribute value");
        } else if (c == '&') {
          if (!reference(p)) return false;
        } else if (!character(p)) {
          return false;
        }
      } else if (c == '"' || c == '\'') {
        quote = c;
        ++p;
      } else if (c == '>') {
        break;
      } else if (!character(p)) {
        return false;
      }
    }
    if (endTag) {
      --depth;
    } else if (text_[p - 1] != '/') {
      ++depth;
    }
    pos = p + 1;
    return true;
  }

  // One character at p; p moves past it.
  bool character(std::size_t& p) noexcept {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text_.data());
    std::uint32_t codePoint = 0;
    const std::size_t length = decode(begin + p, begin + text_.size(), codePoint);
    if (length == 0) return fail(fault_, p, kBadUtf8);
    if (!isXmlChar(codePoint)) return failAt(fault_, p, kBadChar, codePoint);
    p += length;
    return true;
  }

  // At '&': one of the five predefined entities or a character reference to an XML
  // character; pos moves past its ';'.
  bool reference(std::size_t& pos) noexcept {
    // Only these names can be known, because a document type declaration, which could define more,
    // is refused.
    static constexpr std::string_view kEntities[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    for (std::string_view entity : kEntities) {
      if (startsWith(pos, entity)) {
        pos += entity.size();
        return true;
      }
    }
    // Only a small x marks hexadecimal. "&#X41;" goes on as decimal, finds no digit and is
    // reported as malformed.
    const bool hex = startsWith(pos, "&#x");
    if (!hex && !startsWith(pos, "&#")) return fail(fault_, pos, "'&' that starts no reference (write &amp;)");
    std::size_t p = pos + (hex ? 3 : 2);
    std::uint32_t value = 0;
    const std::size_t first = p;
    for (int digit; p < text_.size() && (digit = digitValue(text_[p], hex)) >= 0; ++p) {
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      // For "&#x41;" value goes 4, then 4 * 16 + 1 = 65. Past the limit it is reset to 0x110000 on
      // each round, and 0x110000 * 16 + 15 still fits 32 bits, so endless digits can't wrap round
      // to a valid character.
      if (value > 0x10FFFF) value = 0x110000;  // stays beyond every character, never wraps
    }
    if (p == first || p >= text_.size() || text_[p] != ';') return fail(fault_, pos, "malformed character reference");
    // The syntax may be right and the character still refused, as with "&#0;".
    if (!isXmlChar(value)) return failAt(fault_, pos, "character reference to a character not allowed in XML", value);
    pos = p + 1;
    return true;
  }

  std::string_view text_;
  Fault& fault_;
};

}  // namespace

// An empty value passes. fault is written only when the result is false, so read it only then.
bool checkValue(std::string_view value, Fault& fault) noexcept { return checkRange(value, 0, value.size(), fault); }

bool checkDocument(std::string_view text, Fault& fault) noexcept { return DocumentScan(text, fault).run(); }

std::string describe(const Fault& fault) {
  char buffer[160];
  if (!fault.hasCodePoint) {
    std::snprintf(buffer, sizeof(buffer), "%s at byte %zu", fault.what, fault.offset);
  } else if (fault.codePoint > 0x10FFFF) {
    // The scan caps such numbers, so the stored value isn't the one written in the text and is not
    // printed.
    std::snprintf(buffer, sizeof(buffer), "%s (beyond U+10FFFF) at byte %zu", fault.what, fault.offset);
  } else {
    // At least four hex digits are shown, so code point 1 appears as U+0001.
    std::snprintf(buffer, sizeof(buffer), "%s (U+%04X) at byte %zu", fault.what, static_cast<unsigned>(fault.codePoint),
                  fault.offset);
  }
  return buffer;
}

}  // namespace KXB::XmlChars
