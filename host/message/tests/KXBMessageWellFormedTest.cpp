// The text form against a standard XML reader: what fromText refuses, what the writers
// refuse, and that every character a value may hold comes back the same through pugixml
// in its default (normalising) mode.
#include <gtest/gtest.h>

#include <string>

#include <pugixml.hpp>

#include "TestIterator.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {
namespace {

using test::parsed;

// Holds the text form to what XML allows, in both directions. The reading tests give whole
// documents to fromText and look for a fragment of the last-error text or for the decoded value.
// The writing tests send values through the iterator and read the printed text back with pugixml
// as well as with the library's own reader. A refused write leaves the tree unchanged but stays
// with the message: toText with an output string returns nonzero until clear or a successful
// fromText replaces the content.
TEST(KXBMessageWellFormed, ReadingRefusesWhatXmlDoesNotAllow) {
  // Offsets count bytes from 0, so after <a>, which takes bytes 0 to 2, the first fault is at byte
  // 3. For a character reference the offset is that of its '&'. The number 99999999999 does not
  // fit 32 bits, so its range must be settled before it can wrap. A capital X does not start a
  // hexadecimal reference, which makes &#X41; malformed.
  const struct {
    std::string text;
    const char* said;  // a part of the last-error text
  } cases[] = {
      {"<a>\x01</a>", "(U+0001) at byte 3"},
      {"<a x='\x1f'/>", "(U+001F)"},
      {"<a>\xEF\xBF\xBF</a>", "(U+FFFF)"},
      {"<a>&#1;</a>", "character reference to a character not allowed in XML (U+0001) at byte 3"},
      {"<a>nul&#0;z</a>", "(U+0000)"},
      {"<a>&#x0;</a>", "(U+0000)"},
      {"<a x='&#31;'/>", "(U+001F)"},
      {"<a>&#xFFFE;</a>", "(U+FFFE)"},
      {"<a>&#xD800;</a>", "(U+D800)"},
      {"<a>&#x110000;</a>", "beyond U+10FFFF"},
      {"<a>&#99999999999;</a>", "beyond U+10FFFF"},
      {"<a>\xED\xA0\x80\xED\xB0\x80</a>", "invalid UTF-8 at byte 3"},  // a surrogate pair as CESU-8
      {"<a>\xC0\xAF</a>", "invalid UTF-8"},                             // overlong '/'
      {"<a>\xE0\x80\xAF</a>", "invalid UTF-8"},                         // overlong, three bytes
      {"<a>\xF4\x90\x80\x80</a>", "invalid UTF-8"},                     // above U+10FFFF
      {"<a>\x80</a>", "invalid UTF-8"},                                 // a lone continuation byte
      {"<a>\xC3</a>", "invalid UTF-8"},                                 // cut short
      {"<a>\xFF</a>", "invalid UTF-8"},
      {"<a x='\xC3'/>", "invalid UTF-8"},
      {"<a\xC3/>", "invalid UTF-8"},
      {"<!-- \x01 --><a/>", "(U+0001)"},
      {"<a><![CDATA[\x02]]></a>", "(U+0002)"},
      {"<a>a & b</a>", "'&' that starts no reference"},
      {"<a>&foo;</a>", "'&' that starts no reference"},
      {"<a>&#X41;</a>", "malformed character reference"},
      {"<a>&#;</a>", "malformed character reference"},
      {"<a>&#x41</a>", "malformed character reference"},
      {"<a x='<'/>", "'<' in an attribute value"},
      {"<a x='1' x='2'/>", "attribute 'x' given twice in element 'a'"},
      {"<a>]]></a>", "\"]]>\" in text"},
      {"<a>x</a>text", "text outside the root element"},
      {"<!-- a -- b --><a/>", "\"--\" inside a comment"},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "document type declaration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The message starts with content so that the last check can show that a refused text did not
    // replace it.
    const auto message = parsed("<keep>v</keep>");
    clearErrorMessage();
    EXPECT_NE(message->fromText(c.text), 0);
    EXPECT_NE(std::string(getErrorMessage()).find(c.said), std::string::npos) << getErrorMessage();
    EXPECT_EQ(message->toText(), "<keep>v</keep>");
  }
}

// What a standard reader makes of the text is what the message holds.
TEST(KXBMessageWellFormed, ReadingGivesWhatAStandardReaderGives) {
  // The first row walks the edges of the allowed ranges. Line ends are normalised only as written:
  // a raw CR LF or lone CR becomes one newline, while &#13; stays a carriage return. In an
  // attribute a raw tab or line end becomes one blank, so 'c', CR LF, 'd' gives "c d", but &#9;
  // stays a tab. Inside CDATA, &#0; is five plain characters and no reference, so it is not
  // refused there.
  const struct {
    std::string text;
    std::string value;      // the root's text
    std::string attribute;  // the root's attribute x
  } cases[] = {
      {"<a>&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;</a>",
       "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", ""},
      {"<?xml version='1.0'?><a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;</a>", "<>&'\"AB", ""},
      {"\xEF\xBB\xBF<a>bom</a>\n", "bom", ""},
      {"<a>a\r\nb\rc&#13;</a>", "a\nb\nc\r", ""},
      {"<a x='a\tb\nc\r\nd'/>", "", "a b c d"},
      {"<a x='&#9;&#10;&#13;&lt;'/>", "", "\t\n\r<"},
      {"<a><![CDATA[x&#0;<y>]]></a>", "x&#0;<y>", ""},
      {"<a>x<![CDATA[y]]>z</a>", "xyz", ""},
      {"<a>x<!-- dropped -->z</a>", "xz", ""},
      {"<a>\xF0\x9F\x98\x80 \xE2\x80\xA8</a>", "\xF0\x9F\x98\x80 \xE2\x80\xA8", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KXBMessage message;
    ASSERT_EQ(message.fromText(c.text), 0) << getErrorMessage();
    KXBMessageIterator it(message);
    std::string value = "unset";
    EXPECT_EQ(it.getValue(value), 0);
    EXPECT_EQ(value, c.value);
    std::string attribute;
    // Most rows have no attribute x, so the call may fail; the string then stays empty, which is
    // what those rows expect.
    it.getAttribute("x", attribute);
    EXPECT_EQ(attribute, c.attribute);
    std::string text;
    // A message that was read successfully carries no refused write, so asking for its text with a
    // result gives 0.
    EXPECT_EQ(message.toText(text), 0);
  }
}

// Each special character, written as a value and as an attribute in both forms, comes
// back unchanged through a standard reader and through our own.
TEST(KXBMessageWellFormed, WrittenValuesReadBackThroughAStandardReader) {
  // The value &#13; is five literal characters: its '&' must be escaped, or it would come back as
  // a carriage return. U+007F is a control character that XML 1.0 still allows.
  const std::string values[] = {
      "\r", "a\r\nb", "\r\r\n\n", "\t", "\n", " \t lead", "trail \r", "<&>\"'", "]]>", "&#13;",
      "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xE2\x80\xA8", "\x7F", "",
  };
  for (int flags : {KXBMessage::TextCompact, KXBMessage::TextIndent}) {
    for (const std::string& value : values) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << " value '" << value << "'");
      KXBMessage message;
      KXBMessageIterator it(message);
      ASSERT_EQ(it.addChild(1010), 0);
      ASSERT_EQ(it.setAttribute("x", value), 0);
      ASSERT_EQ(it.putText(value), 0);
      std::string text;
      ASSERT_EQ(message.toText(text, flags), 0);

      pugi::xml_document standard;
      // load_string stops at a NUL, which does no harm here because none of the values holds one.
      ASSERT_TRUE(standard.load_string(text.c_str())) << text;
      const pugi::xml_node element = standard.document_element().child("_1010");
      // pugixml's default mode drops text that is blanks only as written (a conforming
      // reader keeps it); our own reader is asked below.
      if (value.find_first_not_of(" \t\n") != std::string::npos) {
        // A value such as a lone carriage return is compared as well: it is written as &#13;,
        // which pugixml does not count as blank. Leading and trailing blanks around other
        // characters are kept, so they are compared too.
        EXPECT_EQ(element.child_value(), value) << text;
      }
      EXPECT_EQ(element.attribute("x").value(), value) << text;

      const auto back = parsed(text);
      KXBMessageIterator reader(*back);
      ASSERT_EQ(reader.seek(1010), 0);
      std::string read = "unset";
      EXPECT_EQ(reader.getValue(read), 0);
      EXPECT_EQ(read, value) << text;
      EXPECT_EQ(reader.getAttribute("x", read), 0);
      EXPECT_EQ(read, value) << text;
    }
  }
}

// A reader turns a raw carriage return into a newline, and a raw tab or newline in an attribute
// into a blank. Only character references carry them through unchanged.
TEST(KXBMessageWellFormed, CarriageReturnsAndAttributeBlanksAreEscaped) {
  KXBMessage message;
  KXBMessageIterator it(message);
  ASSERT_EQ(it.putValue("a\r\nb", 1010), 0);
  ASSERT_EQ(it.setAttribute("x", "t\tn\nr\r"), 0);
  const std::string text = message.toText();
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  // In element text only the carriage return needs a reference; the newline after it is written as
  // it is.
  EXPECT_NE(text.find("<_1010>a&#13;\nb</_1010>"), std::string::npos) << text;
  // The only tab was in the attribute and the compact form adds none, so the whole text can be
  // searched.
  EXPECT_EQ(text.find('\t'), std::string::npos) << text;
  EXPECT_NE(text.find("r&#13;"), std::string::npos) << text;
}

// A value XML cannot carry is refused by every writer of text; the message's text form
// still parses but reports the refusal.
TEST(KXBMessageWellFormed, WritersRefuseWhatXmlCannotCarry) {
  // Offsets here count from the start of the value, not of a document, so "ok " puts the bad byte
  // at 3. The value with a NUL is built with its length, since a plain literal would end after the
  // a.
  const struct {
    std::string value;
    const char* said;
  } values[] = {
      {std::string("a\0b", 3), "(U+0000) at byte 1"},
      {"\x01", "(U+0001)"},
      {"x\x1f", "(U+001F)"},
      {"\xEF\xBF\xBE", "(U+FFFE)"},
      {"\xEF\xBF\xBF", "(U+FFFF)"},
      {"\xED\xA0\x80", "invalid UTF-8 at byte 0"},  // a surrogate
      {"\xC0\xAF", "invalid UTF-8"},
      {"ok \xFF", "invalid UTF-8 at byte 3"},
      {"\xC3", "invalid UTF-8"},
  };
  // The lambdas capture nothing, so they convert to plain function pointers and the table needs no
  // std::function.
  const struct {
    const char* what;
    const char* names;  // the holder the error names
    int (*write)(KXBMessageIterator&, const std::string&);
  } writers[] = {
      {"putValue by id", "element _1010", [](KXBMessageIterator& it, const std::string& v) { return it.putValue(v, 1010); }},
      {"putValue by name", "element note",
       [](KXBMessageIterator& it, const std::string& v) { return it.putValue(v, std::string("note")); }},
      {"putText", "element message", [](KXBMessageIterator& it, const std::string& v) { return it.putText(v); }},
      {"setAttribute", "attribute x", [](KXBMessageIterator& it, const std::string& v) { return it.setAttribute("x", v); }},
      {"setStrNSID", "attribute ns", [](KXBMessageIterator& it, const std::string& v) { return it.setStrNSID(v); }},
      {"setStrTypeID", "attribute type", [](KXBMessageIterator& it, const std::string& v) {
         // The namespace is valid and only the type is bad, yet neither may be written: the text
         // compared below has no type-ns either.
         return it.setStrTypeID("urn:x", v);
       }},
  };
  for (const auto& w : writers) {
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(w.what) + " of '" + v.value + "'");
      const auto message = parsed("<message><_1>kept</_1></message>");
      KXBMessageIterator it(*message);
      clearErrorMessage();
      EXPECT_NE(w.write(it, v.value), 0);
      const std::string error = getErrorMessage();
      EXPECT_NE(error.find(w.names), std::string::npos) << error;
      EXPECT_NE(error.find(v.said), std::string::npos) << error;
      // A refused putValue must not leave the cursor in an element it was about to fill.
      EXPECT_TRUE(it.atRoot());

      // Nothing was written, and the text says so when asked.
      EXPECT_EQ(message->toText(), "<message><_1>kept</_1></message>");
      std::string text;
      clearErrorMessage();
      // The plain toText above still gives the text without complaint. This form returns nonzero
      // and, although the last-error text was just cleared, sets the same words as the refused
      // write did.
      EXPECT_NE(message->toText(text), 0);
      EXPECT_EQ(text, "<message><_1>kept</_1></message>");
      EXPECT_EQ(getErrorMessage(), error);
    }
  }
}

TEST(KXBMessageWellFormed, ARefusedWriteStaysWithTheMessageUntilItsContentIsReplaced) {
  KXBMessage message;
  KXBMessageIterator it(message);
  ASSERT_NE(it.putValue("\x01", 1010), 0);
  // This write succeeds and is stored, but the message still lacks the value refused before it, so
  // its text goes on being reported as incomplete.
  ASSERT_EQ(it.putValue("fine", 1018), 0);  // later writes do not make it whole
  std::string text;
  EXPECT_NE(message.toText(text), 0);

  // The copy takes over the refusal together with the content; otherwise copying would hide that a
  // value is absent.
  std::unique_ptr<KXBMessage> copy(message.copy());
  text.clear();
  EXPECT_NE(copy->toText(text), 0);

  // Once the content is gone there is nothing left for the refusal to apply to, so the message
  // counts as whole again.
  message.clear();
  text.clear();
  EXPECT_EQ(message.toText(text), 0);

  // A successful parse replaces the content and has the same effect as clear.
  EXPECT_EQ(copy->fromText("<m/>"), 0);
  text.clear();
  EXPECT_EQ(copy->toText(text), 0);
}

TEST(KXBMessageWellFormed, NamesMustBeUtf8) {
  KXBMessage message;
  KXBMessageIterator it(message);
  EXPECT_NE(it.addChild(std::string("a\xFF")), 0);
  EXPECT_NE(it.addChild(std::string("\xC0\xAF")), 0);
  EXPECT_NE(it.setAttribute("b\xED\xA0\x80", "v"), 0);
  // Characters outside ASCII are fine in a name as long as their bytes are proper UTF-8; here
  // \xC3\xA9 is one two-byte character.
  EXPECT_EQ(it.addChild(std::string("\xC3\xA9t\xC3\xA9")), 0);
  // The root shows neither an attribute nor a second child, so the refused names left nothing
  // behind.
  EXPECT_EQ(message.toText(), "<message><\xC3\xA9t\xC3\xA9/></message>");
}

}  // namespace
}  // namespace KXB
