// The cursor: moves, the cursor left in place by every failed operation, values and marks.
#include <gtest/gtest.h>

#include <functional>

#include "TestIterator.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {
namespace {

using test::parsed;
using test::TestIterator;

// Drives a cursor over small messages, parsed or built on the spot, and checks where it stands
// afterwards, what it read and what the message prints as. Calls report 0 for success and anything
// else for failure. Where the place of the cursor matters, position() is compared before and after
// as a plain pointer, which tells apart even elements with the same name. The tests of moves share
// the fixture below, with its repeated key, nested path, empty element and text that is not a
// number, so a change to it reaches several of them.
constexpr const char* kFixture =
    "<message>"
    "<_1866>node-1</_1866>"
    "<_1017><_1010>a</_1010></_1017>"
    "<_1017><_1010>b</_1010></_1017>"
    "<owner><_1026>o</_1026></owner>"
    "<data><op><configuration><timeout>30</timeout></configuration></op></data>"
    "<empty/>"
    "</message>";

// Every operation that must fail, from every starting place, leaves the cursor there.
TEST(KXBMessageIterator, FailedOperationLeavesTheCursorWhereItWas) {
  // The operation is a callable on the iterator, so one table can mix calls by number, by name and
  // by path, and a case that needs an output variable can declare its own.
  struct Case {
    const char* what;
    std::function<int(TestIterator&)> operation;
  };
  // Each case has to fail from each start, so the keys sought must be absent at all of those
  // places. The path data/op/none is the telling one: from the root its first two steps succeed,
  // and the cursor must still be back at the root after the third fails.
  const Case cases[] = {
      {"seek missing id", [](TestIterator& it) { return it.seek(4242); }},
      {"seek empty id", [](TestIterator& it) { return it.seek(0); }},
      {"seek missing name", [](TestIterator& it) { return it.seek(std::string("nothing")); }},
      {"seek empty name", [](TestIterator& it) { return it.seek(std::string()); }},
      {"seek path missing at the end", [](TestIterator& it) { return it.seek(std::string("data/op/none")); }},
      {"seek path with empty step", [](TestIterator& it) { return it.seek(std::string("data//op")); }},
      {"seek path ending in slash", [](TestIterator& it) { return it.seek(std::string("data/op/")); }},
      {"firstChild missing id", [](TestIterator& it) { return it.firstChild(4242); }},
      {"firstChild missing name", [](TestIterator& it) { return it.firstChild(std::string("nothing")); }},
      {"nextSibling missing id", [](TestIterator& it) { return it.nextSibling(4242); }},
      {"nextSibling missing name", [](TestIterator& it) { return it.nextSibling(std::string("nothing")); }},
      {"addChild empty id", [](TestIterator& it) { return it.addChild(0); }},
      {"addChild invalid name", [](TestIterator& it) { return it.addChild(std::string("two words")); }},
      {"addChild path", [](TestIterator& it) { return it.addChild(std::string("a/b")); }},
      {"addChild digit name", [](TestIterator& it) { return it.addChild(std::string("1866")); }},
      {"putValue NUL", [](TestIterator& it) { return it.putValue(std::string("a\0b", 3), 1010); }},
      {"putValue by path", [](TestIterator& it) { return it.putValue("x", std::string("a/b")); }},
      {"setAttribute mark", [](TestIterator& it) { return it.setAttribute("ns", "1"); }},
      {"getValue missing", [](TestIterator& it) {
         std::string s;
         return it.getValue(s, 4242);
       }},
      {"getValueInt not a number", [](TestIterator& it) {
         // From the root this finds node-1 and fails to read it as a number. From the other starts
         // there is no child _1866, so the same case fails there as a missing element.
         std::int32_t v;
         return it.getValueInt(v, 1866);
       }},
      {"getValueBase64 not Base64", [](TestIterator& it) {
         // The text found from the root is node-1, whose '-' is outside the standard Base64
         // alphabet and whose length of six is no multiple of four.
         std::string s;
         return it.getValueBase64(s, 1866);
       }},
  };
  // The empty string stands for the root and is not sought, since seeking an empty name is itself
  // one of the failures. The others cover an element with only text, the first of two with one
  // key, a plain name, a place two levels down and an element with no content.
  const char* starts[] = {"", "_1866", "_1017", "owner", "data/op", "empty"};
  for (const Case& c : cases) {
    for (const char* start : starts) {
      SCOPED_TRACE(std::string(c.what) + " from '" + start + "'");
      // A fresh message for each pair keeps a case that changes the tree from affecting the next
      // one.
      const auto message = parsed(kFixture);
      TestIterator it(*message);
      if (*start) {
        ASSERT_EQ(it.seek(std::string(start)), 0);
      }
      const void* before = it.position();
      // The position alone would miss a write that was half done, such as a child _1010 added
      // before its value with the NUL was refused. Comparing the printed text catches that.
      const std::string text = message->toText();
      EXPECT_NE(c.operation(it), 0);
      EXPECT_EQ(it.position(), before);
      EXPECT_EQ(message->toText(), text);
    }
  }
}

// The root has no element above it, cannot be removed, and here holds only child elements and no
// text of its own. The three calls fail for these reasons and must leave both cursor and text as
// they were.
TEST(KXBMessageIterator, FailedMovesAtTheEdges) {
  const auto message = parsed(kFixture);
  TestIterator it(*message);
  const void* root = it.position();
  EXPECT_NE(it.leaveElement(), 0);
  EXPECT_NE(it.removeElement(), 0);
  EXPECT_NE(it.enterText(), 0);
  EXPECT_EQ(it.position(), root);
  EXPECT_EQ(message->toText(), kFixture);

  // Past the last sibling with the key.
  ASSERT_EQ(it.firstChild(1017), 0);
  // This reaches the second and last _1017. The elements owner, data and empty still follow it, so
  // the next call shows that a search by key fails rather than settling for a neighbour of another
  // name.
  ASSERT_EQ(it.nextSibling(1017), 0);
  const void* last = it.position();
  EXPECT_NE(it.nextSibling(1017), 0);
  EXPECT_EQ(it.position(), last);

  // An element without text.
  it.toRoot();
  // A relative key is looked up below the current element, so the cursor had to return to the root
  // before this call.
  ASSERT_EQ(it.seek("empty"), 0);
  const void* empty = it.position();
  EXPECT_NE(it.enterText(), 0);
  EXPECT_EQ(it.position(), empty);
}

// Shows that leaveElement goes up one level whatever brought the cursor there: a step to a
// sibling, a path of three steps, or a step into text.
TEST(KXBMessageIterator, SuccessfulMovesAndBack) {
  const auto message = parsed(kFixture);
  TestIterator it(*message);
  const void* root = it.position();

  ASSERT_EQ(it.firstChild(1017), 0);
  EXPECT_EQ(it.getElementID(), 1017);
  std::string value;
  // Reading by key looks at a child of the current element and does not move the cursor, which is
  // why nextSibling below still starts from the first _1017.
  EXPECT_EQ(it.getValue(value, 1010), 0);
  EXPECT_EQ(value, "a");
  ASSERT_EQ(it.nextSibling(1017), 0);
  EXPECT_EQ(it.getValue(value, 1010), 0);
  EXPECT_EQ(value, "b");
  // A step to a sibling stays on the same level, so one leaveElement is enough to get back to the
  // root.
  ASSERT_EQ(it.leaveElement(), 0);
  EXPECT_EQ(it.position(), root);

  // A path goes several levels down; leaveElement comes up one.
  ASSERT_EQ(it.seek("data/op/configuration"), 0);
  EXPECT_EQ(it.getElementName(), "configuration");
  // An element with a plain name has the number 0, so a caller can tell it from one with a numeric
  // key.
  EXPECT_EQ(it.getElementID(), 0);
  std::int32_t timeout = 0;
  EXPECT_EQ(it.getValueInt(timeout, "timeout"), 0);
  EXPECT_EQ(timeout, 30);
  // An absolute path starts at the root, wherever the cursor stands.
  EXPECT_EQ(it.getValueInt(timeout, "/data/op/configuration/timeout"), 0);
  // Neither the relative nor the absolute read moved the cursor off configuration, so going up
  // once gives op.
  ASSERT_EQ(it.leaveElement(), 0);
  EXPECT_EQ(it.getElementName(), "op");

  // Into the text and out again.
  it.toRoot();
  ASSERT_EQ(it.seek(1866), 0);
  const void* element = it.position();
  ASSERT_EQ(it.enterText(), 0);
  EXPECT_EQ(it.getText(), "node-1");
  // Inside text there is nothing to search, so seek fails. The next leaveElement then returns to
  // the element that holds the text, not to that element's parent.
  EXPECT_NE(it.seek(1010), 0);
  ASSERT_EQ(it.leaveElement(), 0);
  EXPECT_EQ(it.position(), element);
}

// The result is 0 when the child is there, so using it directly as a condition reads backwards.
TEST(KXBMessageIterator, HasChildNeverMoves) {
  const auto message = parsed(kFixture);
  TestIterator it(*message);
  const void* root = it.position();
  EXPECT_EQ(it.hasChild(1866), 0);
  EXPECT_NE(it.hasChild(1010), 0);  // a grandchild is not a child
  EXPECT_EQ(it.hasChild(std::string("owner")), 0);
  // A path is accepted here too and may reach below the direct children, whereas the bare key 1010
  // above finds nothing from the root.
  EXPECT_EQ(it.hasChild(std::string("data/op")), 0);
  EXPECT_NE(it.hasChild(0), 0);
  EXPECT_EQ(it.position(), root);
}

TEST(KXBMessageIterator, AddAndRemove) {
  KXBMessage message;
  TestIterator it(message);
  const void* root = it.position();
  // Unlike putValue with a key, addChild moves the cursor into the new element. It therefore needs
  // a matching leaveElement before the next child of the root is added.
  ASSERT_EQ(it.addChild(1017), 0);
  ASSERT_EQ(it.putValue("k", 1010), 0);  // a value by key adds a child; the cursor stays
  ASSERT_EQ(it.putValue("v", 1018), 0);
  ASSERT_EQ(it.leaveElement(), 0);
  ASSERT_EQ(it.addChild("owner"), 0);
  ASSERT_EQ(it.putValue("o"), 0);  // the empty key: the current element's text
  ASSERT_EQ(it.putValue("p"), 0);  // replaces it
  ASSERT_EQ(it.leaveElement(), 0);
  EXPECT_EQ(message.toText(), "<message><_1017><_1010>k</_1010><_1018>v</_1018></_1017><owner>p</owner></message>");

  ASSERT_EQ(it.seek(1017), 0);
  // Removing the current element takes its whole subtree and puts the cursor on the parent, here
  // the root.
  ASSERT_EQ(it.removeElement(), 0);
  EXPECT_EQ(it.position(), root);
  EXPECT_EQ(message.toText(), "<message><owner>p</owner></message>");
}

TEST(KXBMessageIterator, WholeNumbersAndBooleans) {
  KXBMessage message;
  KXBMessageIterator it(message);
  // The smallest 32-bit number is written as a difference because 2147483648 does not fit an int,
  // so negating that literal would give a wider type.
  ASSERT_EQ(it.putValueInt(-2147483647 - 1, 1040), 0);
  ASSERT_EQ(it.putValueInt64(9223372036854775807LL, 1259), 0);
  ASSERT_EQ(it.putValueInt(7, "creation_date"), 0);
  ASSERT_EQ(it.putValueBool(true, 1), 0);
  EXPECT_EQ(message.toText(),
            "<message><_1040>-2147483648</_1040><_1259>9223372036854775807</_1259>"
            "<creation_date>7</creation_date><_1>true</_1></message>");
  std::int32_t small = 5;
  std::int64_t big = 0;
  bool flag = false;
  EXPECT_EQ(it.getValueInt(small, 1040), 0);
  EXPECT_EQ(small, -2147483647 - 1);
  // The failed read must also leave the output alone, so small still holds the value from the read
  // before it.
  EXPECT_NE(it.getValueInt(small, 1259), 0);  // out of range for 32 bits
  EXPECT_EQ(small, -2147483647 - 1);
  EXPECT_EQ(it.getValueInt64(big, 1259), 0);
  EXPECT_EQ(big, 9223372036854775807LL);
  EXPECT_EQ(it.getValueInt(small, "creation_date"), 0);
  EXPECT_EQ(small, 7);
  EXPECT_EQ(it.getValueBool(flag, 1), 0);
  EXPECT_TRUE(flag);

  // Blanks around the number are accepted. Blanks inside it, trailing letters, a leading plus, an
  // empty text and 2147483648, one above the largest 32-bit value, are not. The value column
  // counts only for readable rows.
  const struct {
    const char* text;
    bool readable;
    std::int32_t value;
  } numbers[] = {{"42", true, 42}, {" 42 ", true, 42}, {"-3", true, -3}, {"", false, 0},
                 {"4 2", false, 0}, {"42x", false, 0}, {"+4", false, 0}, {"2147483648", false, 0}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.text);
    const auto m = parsed(std::string("<m><_1>") + n.text + "</_1></m>");
    KXBMessageIterator r(*m);
    // 99 is no row's number, so finding it afterwards proves that a failed read stored nothing.
    std::int32_t value = 99;
    EXPECT_EQ(r.getValueInt(value, 1) == 0, n.readable);
    EXPECT_EQ(value, n.readable ? n.value : 99);
  }
}

TEST(KXBMessageIterator, Base64Values) {
  KXBMessage message;
  KXBMessageIterator it(message);
  // The length is given because the data starts with a NUL, which would otherwise end the string
  // at once. Its 13 bytes become 20 characters: four full groups of three bytes, and one byte
  // padded with ==.
  const std::string binary("\x00\xff pass:word\n", 13);
  ASSERT_EQ(it.putValueBase64(binary, 1026), 0);
  EXPECT_EQ(message.toText(), "<message><_1026>AP8gcGFzczp3b3JkCg==</_1026></message>");
  std::string back;
  EXPECT_EQ(it.getValueBase64(back, 1026), 0);
  EXPECT_EQ(back, binary);
  // A plain getValue does not decode; it returns the Base64 text as stored.
  std::string plain;
  EXPECT_EQ(it.getValue(plain, 1026), 0);
  EXPECT_EQ(plain, "AP8gcGFzczp3b3JkCg==");
}

// Text that is not Base64 fails the read and names its element; a missing element fails
// without a text, so callers tell "not given" from "given wrong". The simple reader goes
// through the same member.
TEST(KXBMessageIterator, MalformedBase64NamesItsElementAndAMissingOneDoesNot) {
  // QQ= is one character short of a group of four. QR== has the right length, but R stands for 17,
  // or 010001, and decoding to one byte uses only its top two bits. The remaining 0001 must be
  // zero, as it is in QQ==, the proper form of A.
  const auto message = parsed(
      "<message><_1026>not base64!</_1026><sample>QQ=</sample><pad>QR==</pad><good> QUI= </good></message>");
  const struct {
    const char* what;
    std::function<int(const KXBMessageIterator&, std::string&)> read;
    const char* said;  // empty: no last-error text
  } cases[] = {
      {"by id", [](const KXBMessageIterator& it, std::string& v) { return it.getValueBase64(v, 1026); },
       "element _1026 holds invalid Base64"},
      {"by name", [](const KXBMessageIterator& it, std::string& v) { return it.getValueBase64(v, "sample"); },
       "element sample holds invalid Base64"},
      {"by path, unused bits set", [](const KXBMessageIterator& it, std::string& v) {
         // The key is a path, yet the error names the element that was found, without the slash.
         return it.getValueBase64(v, "/pad");
       },
       "element pad holds invalid Base64"},
      {"the current element through the simple reader",
       [](const KXBMessageIterator& it, std::string& v) {
         if (it.seek(1026) != 0) return 99;
         // The result is kept so that the cursor can go back up before returning; the loop expects
         // it at the root after each case.
         const int result = KXBBase64Reader()(it, v);
         it.leaveElement();
         return result;
       },
       "element _1026 holds invalid Base64"},
      {"missing id", [](const KXBMessageIterator& it, std::string& v) { return it.getValueBase64(v, 1032); }, ""},
      {"missing name", [](const KXBMessageIterator& it, std::string& v) { return it.getValueBase64(v, "none"); }, ""},
  };
  const KXBMessageIterator it(*message);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last-error text outlives a call, so without this the missing elements would show the
    // text of an earlier case.
    clearErrorMessage();
    std::string value = "kept";
    EXPECT_NE(c.read(it, value), 0);
    EXPECT_STREQ(getErrorMessage(), c.said);
    EXPECT_EQ(value, "kept");
    // The iterator is shared by the cases, so this also makes sure that the next one starts from
    // the root.
    EXPECT_TRUE(it.atRoot());
  }
  std::string value;
  clearErrorMessage();
  EXPECT_EQ(it.getValueBase64(value, "good"), 0);  // blanks around the text are no fault
  EXPECT_EQ(value, "AB");
  EXPECT_STREQ(getErrorMessage(), "");
}

// Numbers and strings go into the same attributes: setNSID(2245) gives ns="2245" where setStrNSID
// gives ns="urn:x". That is why getTypeName can return "101" for a type that was set as a number.
TEST(KXBMessageIterator, MarksAreAttributesOfTheElement) {
  KXBMessage message;
  KXBMessageIterator it(message);
  ASSERT_EQ(it.addChild(1322), 0);
  ASSERT_EQ(it.setStrNSID("urn:x"), 0);
  ASSERT_EQ(it.setStrTypeID("urn:x", "requestType"), 0);
  EXPECT_EQ(it.getCurrentNamespace(), "urn:x");
  ASSERT_EQ(it.setNSID(0), 0);  // ends the current namespace, keeps the mark
  EXPECT_EQ(it.getCurrentNamespace(), "");
  EXPECT_EQ(it.getStrNSID(), "urn:x");
  EXPECT_EQ(it.getTypeName(), "requestType");
  EXPECT_EQ(it.getTypeNamespace(), "urn:x");
  it.leaveElement();
  // The cursor was moved up first, so this element becomes a sibling of _1322 and not its child.
  ASSERT_EQ(it.addChild(1029), 0);
  ASSERT_EQ(it.setNSID(2245), 0);
  ASSERT_EQ(it.setTypeID(2245, 101), 0);
  ASSERT_EQ(it.setItemNSID(306), 0);
  EXPECT_EQ(it.getNSID(), 2245);
  EXPECT_EQ(it.getTypeName(), "101");
  EXPECT_EQ(it.getItemNSID(), 306);
  EXPECT_EQ(message.toText(),
            R"(<message><_1322 ns="urn:x" type="requestType" type-ns="urn:x"/>)"
            R"(<_1029 ns="2245" type="101" type-ns="2245" item-ns="306"/></message>)");
}

TEST(KXBMessageIterator, ConstIteratorOfAConstMessageReads) {
  const auto message = parsed(kFixture);
  const KXBMessage& constMessage = *message;
  // The iterator from getIterator belongs to the caller. Moves and reads work on a const iterator,
  // as they change the cursor and not the message.
  std::unique_ptr<const KXBMessageIterator> it(constMessage.getIterator());
  ASSERT_EQ(it->seek("owner"), 0);
  std::string value;
  EXPECT_EQ(it->getValue(value, 1026), 0);
  EXPECT_EQ(value, "o");
}

TEST(KXBMessageIterator, AttributesForEnvelopes) {
  KXBMessage message("request");
  KXBMessageIterator it(message);
  // A free attribute name is accepted on the root, while ns, which is kept for marks, is refused
  // by the same call in the table of failures above.
  ASSERT_EQ(it.setAttribute("operator", "management_node"), 0);
  std::string value;
  EXPECT_EQ(it.getAttribute("operator", value), 0);
  EXPECT_EQ(value, "management_node");
  EXPECT_NE(it.getAttribute("command", value), 0);
  EXPECT_NE(it.setAttribute("bad name", "x"), 0);
}

}  // namespace
}  // namespace KXB
