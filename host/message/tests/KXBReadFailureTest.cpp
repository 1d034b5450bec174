// A reader that cannot read a required element notes which one and what it holds, so that an
// error answer can name it instead of only "can't read ...".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"

namespace KXB {
namespace {

using Read = int (*)(const KXBMessageIterator&);

// getObj with a key demands the element, so both a missing element and an unreadable one end up as
// a noted failure. The value is dropped, since the tests look only at the result and the note.
int readGuid(const KXBMessageIterator& it) {
  KXBGUID guid;
  return it.getObj(guid, 1010);
}

// With the required flag a list without a single item fails, and the failure names the item
// element.
int readGuidSet(const KXBMessageIterator& it) {
  std::set<KXBGUID> guids;
  return it.getObject(guids, KXBReaderSet(KXBGUID::Reader(), 1010, KXBReaderRequired));
}

// The two flags act on different levels: the first lets the whole list be absent, the last demands
// a value in each item that is there. An empty body therefore passes, while an item with only its
// 1010 fails.
int readSettings(const KXBMessageIterator& it) {
  std::map<std::string, std::string> settings;
  return it.getObject(settings, KXBReaderMap(1017, KXBReaderOptional, KXBStringReader(), 1010, KXBStringReader(), 1018,
                                             KXBReaderRequired));
}

int readCount(const KXBMessageIterator& it) {
  std::int32_t count = 0;
  return it.getValueInt(count, 2173);
}

TEST(ReadFailureTest, NamesTheElementThatCouldNotBeReadAndWhatItHolds) {
  // An empty element goes with an empty failure text and means that nothing may be noted, whatever
  // the read returns.
  const struct Case {
    const char* what;
    const char* body;
    Read read;
    const char* element;  // empty: no failure noted
    const char* failure;
  } cases[] = {
      {"required element missing", "<body/>", readGuid, "_1010", "element _1010 is missing"},
      {"not an identifier", "<body><_1010>zz</_1010></body>", readGuid, "_1010", "element _1010 holds 'zz'"},
      {"the bad item of a list", "<body><_1010>3f2504e0-4f89-11d3-9a0c-0305e82c3301</_1010><_1010>x</_1010></body>",
       readGuidSet, "_1010", "element _1010 holds 'x'"},
      {"a list with no item", "<body/>", readGuidSet, "_1010", "element _1010 is missing"},
      {"inside a record",
       "<body><_1017><_1010>a</_1010><_1018>b</_1018></_1017><_1017><_1010>c</_1010></_1017></body>", readSettings,
       "_1017/_1018", "element _1017/_1018 is missing"},
      {"a whole number", "<body><_2173>two</_2173></body>", readCount, "_2173", "element _2173 holds 'two'"},
      {"a long text is cut and its line breaks hidden",
       "<body><_1010>line one&#10;then a text far longer than any answer should quote</_1010></body>", readGuid,
       "_1010", "element _1010 holds 'line one?then a text far longer than any...'"},
      {"an optional element that is absent is no failure", "<body/>", readSettings, "", ""},
      {"a value that is absent is for its caller to judge", "<body/>", readCount, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KXBMessage message;
    ASSERT_EQ(message.fromText(c.body), 0);
    // The iterator is owned here and declared after the message, so it is destroyed before the
    // message it walks.
    const std::unique_ptr<const KXBMessageIterator> it(std::as_const(message).getIterator());
    const bool failed = c.read(*it) != 0;
    // Without an expected element the result stays unchecked, because those cases are about the
    // note alone.
    if (*c.element != '\0') {
      EXPECT_TRUE(failed);
    }
    EXPECT_EQ(message.readFailureElement(), c.element);
    // In the long case the line break turns into a question mark and the text is cut after 40
    // characters, here right behind "any", before the three dots are added.
    EXPECT_EQ(message.readFailure(), c.failure);
    // A reader that went down into a record has to climb back out even when it failed there.
    EXPECT_TRUE(it->atRoot());
  }
}

// The deepest failure is the one kept: a record that fails because of one field names the
// field, not the record.
TEST(ReadFailureTest, KeepsTheDeepestFailureAndForgetsItWithNewText) {
  KXBMessage message;
  ASSERT_EQ(message.fromText("<body><_1017><_1010>a</_1010></_1017></body>"), 0);
  const std::unique_ptr<const KXBMessageIterator> it(std::as_const(message).getIterator());
  std::map<std::string, std::string> settings;
  // The one item has its 1010 but no 1018. The inner failure is noted first, and the failing list
  // around it must not overwrite it. The final 0 is the empty key, so the list is read at the
  // current element.
  EXPECT_NE(it->getObject(settings, KXBReaderMap(1017, KXBReaderRequired, KXBStringReader(), 1010, KXBStringReader(),
                                                 1018, KXBReaderRequired),
                          0),
            0);
  EXPECT_EQ(message.readFailureElement(), "_1017/_1018");
  // The iterator was made for the old text and is not used after this point; only the message is
  // asked.
  ASSERT_EQ(message.fromText("<body/>"), 0);
  EXPECT_EQ(message.readFailure(), "");
}

}  // namespace
}  // namespace KXB
