// KXBXmlChars: what the text form lets through, checked on the raw bytes. A value to be
// written must be UTF-8 of characters XML can carry; a document to be read must, beyond the
// structure pugixml checks, hold only such characters, also behind character references,
// and nothing pugixml would quietly accept although a standard reader refuses it.
// Private to the message library. Linear scans, no allocation unless a fault is described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KXB::XmlChars {

// Where a text goes wrong: the byte offset, what is wrong there, and the character at
// fault when there is one (codePoint is meaningful only when hasCodePoint).
struct Fault {
  std::size_t offset = 0;
  const char* what = "";
  std::uint32_t codePoint = 0;
  bool hasCodePoint = false;
};

// The characters of XML 1.0: #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF].
constexpr bool isXmlChar(std::uint32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// True when value is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF) of XML characters only; otherwise false with fault set.
bool checkValue(std::string_view value, Fault& fault) noexcept;

// True when text, a document whose structure pugixml accepted, also holds only XML
// characters, character references to XML characters, no other '&' than the five
// predefined entities and character references, no '<' in attribute values, no "]]>" in
// text, no "--" inside comments, no text outside the root element and no document type
// declaration (its entities would not be expanded). Otherwise false with fault set.
bool checkDocument(std::string_view text, Fault& fault) noexcept;

// A reader's sentence for a fault: "character U+0001 is not allowed in XML (byte 5)".
std::string describe(const Fault& fault);

}  // namespace KXB::XmlChars
