// The text form: parse and print, round trips, malformed input, copies.
#include <gtest/gtest.h>

#include "TestIterator.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBMsgFactory.h"

namespace KXB {
namespace {

using test::parsed;

// Checks the text form from both ends: what fromText accepts or refuses, and what toText prints
// for a message that was parsed, built, copied or cleared. Printed text is mostly compared
// character for character, so the spelling of the compact and indented forms is itself under test.
// A refused text gives a nonzero result and a last-error text, and the message keeps its earlier
// content.
TEST(KXBMessageText, NewMessageHasAnEmptyRoot) {
  KXBMessage message;
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(message.toText(), "<message/>");
  KXBMessage named("answer");
  EXPECT_EQ(named.toText(), "<answer/>");
}

// Text that must come back exactly as it went in (compact form).
TEST(KXBMessageText, CompactFormRoundTripsUnchanged) {
  // Entries have to be spelled the way the writer prints them: an empty element as <_1018/>,
  // quotes in text left plain, and &, < and > there as entities. Text of blanks only is content
  // and must survive.
  const char* const cases[] = {
      "<message><_1866>0a1b2c3d-0000-4000-8000-00000000abcd</_1866></message>",
      "<request><operator>management_node</operator><get_hn_settings><_1866>x</_1866></get_hn_settings></request>",
      R"(<message><_1322 ns="http://kxb.example/webservices/mn/4.0.0/virtual_server_request" type="requestType" )"
      R"(type-ns="http://kxb.example/webservices/mn/4.0.0/virtual_server_request"><_1262>n</_1262></_1322></message>)",
      R"(<message ns="2245" item-ns="306"><_1029 type="101" type-ns="2245"/></message>)",
      "<message><_1010>a &amp; b &lt;c&gt; \"q\" 'a'</_1010></message>",
      "<message><_1010> </_1010><_1018>  two  blanks  </_1018></message>",
      "<message><_1010>line one\nline two\ttab</_1010></message>",
      "<message><_1010>\xc3\xa9t\xc3\xa9 \xe2\x82\xac</_1010></message>",
      "<message><_1017><_1010>a</_1010><_1018/></_1017><_1017><_1010>b</_1010><_1018>2</_1018></_1017></message>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    KXBMessage message;
    ASSERT_EQ(message.fromText(text), 0) << getErrorMessage();
    EXPECT_EQ(message.toText(), text);
  }
}

TEST(KXBMessageText, ValuesSurviveBothForms) {
  // The blank values are the hard ones, since the indented form adds line breaks and blanks of its
  // own between elements and the reader must keep the two apart.
  const std::string values[] = {"", " ", "\n", "a\r\nb", "<&>\"'", "tab\there", "  lead and trail  ",
                                "]]>", "\xe2\x82\xac"};
  for (int flags : {KXBMessage::TextCompact, KXBMessage::TextIndent}) {
    KXBMessage message;
    KXBMessageIterator it(message);
    it.addChild("list");
    // Writing to the same key adds another child each time and replaces nothing, so the list ends
    // up with nine _1010 elements in the order of the array.
    for (const std::string& value : values) ASSERT_EQ(it.putValue(value, 1010), 0);
    const auto back = parsed(message.toText(flags));
    KXBMessageIterator reader(*back);
    ASSERT_EQ(reader.seek("list"), 0);
    ASSERT_EQ(reader.firstChild(1010), 0);
    for (const std::string& value : values) {
      // The preset text makes an empty value that was really read differ from a read that stored
      // nothing.
      std::string read = "unset";
      EXPECT_EQ(reader.getValue(read), 0);
      EXPECT_EQ(read, value) << "flags " << flags;
      // After the last value there is no further sibling; the call then fails and leaves the
      // cursor in place, so its result is not checked.
      reader.nextSibling(1010);
    }
  }
}

TEST(KXBMessageText, IndentedFormIsOneElementPerLine) {
  const auto message = parsed("<message><_1017><_1010>a</_1010><_1018>1</_1018></_1017></message>");
  EXPECT_EQ(message->toText(KXBMessage::TextIndent),
            "<message>\n"
            "  <_1017>\n"
            "    <_1010>a</_1010>\n"
            "    <_1018>1</_1018>\n"
            "  </_1017>\n"
            "</message>\n");
  // And indentation between elements is not taken for text when read back.
  const auto back = parsed(message->toText(KXBMessage::TextIndent));
  // Comparing compact forms would show any indentation that had been taken in as text.
  EXPECT_EQ(back->toText(), message->toText());
}

TEST(KXBMessageText, MalformedTextIsRefusedAndLeavesTheMessageAlone) {
  // These cover text with no element, an element left open or closed by another name, more than
  // one root, and text beside the root. In <1866/> the name starts with a digit, which XML
  // forbids; numeric keys carry an underscore for that reason.
  const char* const cases[] = {
      "", "   ", "plain text", "<a>", "<a></b>", "<a/><b/>", "<a>x</a>trailing<b/>", "<!DOCTYPE a><a/><b/>",
      "<1866/>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const auto message = parsed("<keep><_1>v</_1></keep>");
    clearErrorMessage();
    EXPECT_NE(message->fromText(text), 0);
    EXPECT_STRNE(getErrorMessage(), "");
    EXPECT_EQ(message->toText(), "<keep><_1>v</_1></keep>");
    // The factory has no message to leave alone, so it reports the same refusal by returning null.
    EXPECT_EQ(KXBMsgFactory::createFromText(text), nullptr);
  }
}

TEST(KXBMessageText, DeclarationAndCommentsAreAccepted) {
  // The declaration and the comment are read past and not stored, so they are absent when the
  // message is printed.
  const auto message = parsed("<?xml version=\"1.0\"?>\n<!-- fixture -->\n<message><_1>v</_1></message>\n");
  EXPECT_EQ(message->toText(), "<message><_1>v</_1></message>");
}

TEST(KXBMessageText, CopyIsDeepAndIndependent) {
  const auto original = parsed("<cfg><data><op><configuration><x>1</x></configuration></op></data></cfg>");
  KXBMessage* copy = original->copy(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->toText(), original->toText());
  KXBMessageIterator it(*copy);
  // The change is made four levels down, where a copy that shared subtrees with the original would
  // show it in both.
  ASSERT_EQ(it.seek("data/op/configuration"), 0);
  it.putValue("2", "y");
  EXPECT_EQ(original->toText(), "<cfg><data><op><configuration><x>1</x></configuration></op></data></cfg>");
  EXPECT_NE(copy->toText(), original->toText());
  copy->release();
}

TEST(KXBMessageText, ClearKeepsTheRootName) {
  // Clearing drops the attributes of the root along with its children; only the name stays.
  const auto message = parsed(R"(<answer ns="1"><ok /></answer>)");
  message->clear();
  EXPECT_TRUE(message->empty());
  EXPECT_EQ(message->toText(), "<answer/>");
  message->setRootName("request");
  EXPECT_EQ(message->getRootName(), "request");
}

TEST(KXBMessageText, FactoryMakesOwnedMessages) {
  // The factory hands out a plain pointer that the caller owns, so it goes straight into a
  // unique_ptr.
  std::unique_ptr<KXBMessage> made(KXBMsgFactory::createNew());
  EXPECT_EQ(made->getRootName(), "message");
  std::unique_ptr<KXBMessage> fromText(KXBMsgFactory::createFromText("<r><_5>1</_5></r>"));
  ASSERT_NE(fromText, nullptr);
  std::int32_t value = 0;
  // Declared after the message, so the iterator is destroyed before the message it walks.
  std::unique_ptr<const KXBMessageIterator> it(std::as_const(*fromText).getIterator());
  EXPECT_EQ(it->getValueInt(value, 5), 0);
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace KXB
