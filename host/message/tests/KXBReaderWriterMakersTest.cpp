// The maker functions of the element readers and writers: what each one builds, shown by
// what it reads from or writes into a message, and the id types they deduce.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "TestIterator.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {
namespace {

using test::parsed;
using test::TestIterator;

// ---- deduced types ---------------------------------------------------------------------

static_assert(std::is_same_v<decltype(KXBReaderID(KXBStringReader(), 5, KXBReaderRequired)),
                             KXBReaderIDT<int, KXBStringReader>>);
// A literal as the id deduces std::string and not a character pointer, so the reader holds its own
// copy of the name.
static_assert(std::is_same_v<decltype(KXBReaderID(KXBStringReader(), "owner", KXBReaderRequired)),
                             KXBReaderIDT<std::string, KXBStringReader>>);
// Lists and sets share one reader template; the data reader in its second argument decides how an
// item is added to the target.
static_assert(std::is_same_v<decltype(KXBReaderList(KXBStringReader(), 1, KXBReaderRequired)),
                             KXBReaderListT<int, KXBReaderListDataT<KXBStringReader>>>);
static_assert(std::is_same_v<decltype(KXBReaderSet(KXBStringReader(), std::string("item"), KXBReaderRequired)),
                             KXBReaderListT<std::string, KXBReaderSetDataT<KXBStringReader>>>);
// KXBReaderData finds the item reader from the type of its first argument: a set of identifiers
// leads to KXBGUID::Reader.
static_assert(std::is_same_v<decltype(KXBReaderData(std::set<KXBGUID>(), 1010, KXBReaderOptional)),
                             KXBReaderListT<int, KXBReaderSetDataT<KXBGUID::Reader>>>);
static_assert(std::is_same_v<decltype(KXBWriterID(KXBStringWriter(), "owner")),
                             KXBWriterIDT<std::string, KXBStringWriter, int>>);
// The form with five arguments wraps each writer and id in a KXBWriterID, so it must have exactly
// the type of the form with three.
static_assert(std::is_same_v<decltype(KXBWriterMap(1017, KXBStringWriter(), 1010, KXBStringWriter(), 1018)),
                             decltype(KXBWriterMap(1017, KXBWriterID(KXBStringWriter(), 1010),
                                                   KXBWriterID(KXBStringWriter(), 1018)))>);
static_assert(std::is_same_v<decltype(KXBWriterData(std::string(), 5)), KXBWriterIDT<int, KXBStringWriter, int>>);
// A container leads to a list writer around the same by-id writer that a single text gets in the
// line above.
static_assert(std::is_same_v<decltype(KXBWriterData(std::vector<std::string>(), 5)),
                             KXBWriterListT<KXBWriterIDT<int, KXBStringWriter, int>>>);

// ---- readers ---------------------------------------------------------------------------

std::string text(const std::vector<std::string>& items) {
  // Joins with commas, so {"x", "y"} gives "x,y". The comma depends on what is already in out, so
  // an empty first item leaves no trace: {"", "a"} gives just "a". Expected values in the tables
  // should avoid such items.
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}
std::string text(const std::set<std::string>& items) { return text(std::vector<std::string>(items.begin(), items.end())); }
// Items come in the order of the set and not of the document, which is why the expected text has
// the identifier ending in abcd before the one ending in abce.
std::string text(const std::set<KXBGUID>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.toString());
  return text(texts);
}
// An empty value still shows its key: a key j without a value becomes "j=", and an empty key with
// value v becomes "=v".
std::string text(const std::map<std::string, std::string>& items) {
  std::vector<std::string> texts;
  for (const auto& [key, value] : items) texts.push_back(key + "=" + value);
  return text(texts);
}

std::string text(const std::string& value) { return value; }
std::string text(std::int32_t value) { return std::to_string(value); }

// Reads with a maker's reader at the current element; got is what the target holds after.
using ReadCase = std::function<int(const KXBMessageIterator& it, std::string& got)>;

// T is deduced from the preset, so a call without one has to name it, as in readInto<Strings>. The
// text overloads for standard types must be declared above this template: argument-dependent
// lookup would not find later ones in this namespace for a plain number or a container of strings.
template <class T, class Reader>
ReadCase readInto(Reader reader, T preset = T()) {
  // The reader and the preset are captured by value because the returned function outlives this
  // call. Each run then starts from a fresh copy of the preset.
  return [reader, preset](const KXBMessageIterator& it, std::string& got) {
    T value = preset;
    const int result = it.getObject(value, reader);
    // Filled in after a failure too, so that the table can check which values a failed read leaves
    // behind.
    got = text(value);
    return result;
  };
}

using Strings = std::vector<std::string>;
using StringSet = std::set<std::string>;
using Settings = std::map<std::string, std::string>;

TEST(KXBReaderMakers, EachBuildsItsReader) {
  // No element has id 9, which serves as the absent one. The second element 2 has a key j but no
  // value, and element 8 has a value but no key, so the map cases can tell the two flags apart.
  const auto message = parsed(
      "<m><_1>x</_1><_1>y</_1><_1>x</_1>"
      "<_2><_3>k</_3><_4>v</_4></_2><_2><_3>j</_3></_2>"
      "<_5>7</_5><_8><_4>v</_4></_8><owner>o</owner><item>a</item><item>b</item>"
      "<_6>0a1b2c3d-0000-4000-8000-00000000abce</_6><_6>0a1b2c3d-0000-4000-8000-00000000abcd</_6></m>");
  const KXBStringReader string;
  const auto key = KXBReaderID(string, 3, KXBReaderRequired);
  const auto optionalValue = KXBReaderID(string, 4, KXBReaderOptional);
  // With an optional value, both elements 2 are read and give "j=,k=v". With a required one, k=v
  // is stored and the read then fails at j, leaving "k=v". For element 8 the form with seven
  // arguments insists on the key and fails, while the form with four follows the key reader's own
  // flag and stores an empty key, shown as "=v". The by-id reader around a list enters only the
  // first element 2, hence "k" without j.
  const struct {
    const char* what;
    ReadCase read;
    int result;
    const char* got;
  } cases[] = {
      {"by id, present", readInto(KXBReaderID(KXBInt32Reader(), 5, KXBReaderRequired), 77), 0, "7"},
      {"by id, optional and absent: the preset stays",
       readInto(KXBReaderID(KXBInt32Reader(), 9, KXBReaderOptional), 77), 0, "77"},
      {"by id, required and absent", readInto(KXBReaderID(KXBInt32Reader(), 9, KXBReaderRequired), 77), -1, "77"},
      {"by name", readInto<std::string>(KXBReaderID(string, "owner", KXBReaderRequired)), 0, "o"},
      {"by id, a list inside", readInto<Strings>(KXBReaderID(KXBReaderList(string, 3, KXBReaderRequired), 2, 1)), 0,
       "k"},
      {"list: every item in document order", readInto<Strings>(KXBReaderList(string, 1, KXBReaderRequired)), 0,
       "x,y,x"},
      {"list over its data reader", readInto<Strings>(KXBReaderListEx(KXBReaderListData(string), 1, KXBReaderRequired)),
       0, "x,y,x"},
      {"list of named items", readInto<Strings>(KXBReaderList(string, "item", KXBReaderRequired)), 0, "a,b"},
      {"list, required and absent", readInto<Strings>(KXBReaderList(string, 9, KXBReaderRequired)), -1, ""},
      {"set: repeated values collapse", readInto<StringSet>(KXBReaderSet(string, 1, KXBReaderRequired)), 0, "x,y"},
      {"set over its data reader", readInto<StringSet>(KXBReaderListEx(KXBReaderSetData(string), 1, KXBReaderRequired)),
       0, "x,y"},
      {"set from its type: strings", readInto<StringSet>(KXBReaderData(StringSet(), 1, KXBReaderRequired)), 0, "x,y"},
      {"set from its type: identifiers", readInto<std::set<KXBGUID>>(KXBReaderData(std::set<KXBGUID>(), 6, KXBReaderRequired)), 0,
       "0a1b2c3d-0000-4000-8000-00000000abcd,0a1b2c3d-0000-4000-8000-00000000abce"},
      {"set from its type: identifiers are not text", readInto<std::set<KXBGUID>>(KXBReaderData(std::set<KXBGUID>(), 1, KXBReaderRequired)),
       -1, ""},
      {"set from its type, optional and absent", readInto<StringSet>(KXBReaderData(StringSet(), 9, KXBReaderOptional)), 0,
       ""},
      {"map of seven, value optional",
       readInto<Settings>(KXBReaderMap(2, KXBReaderRequired, string, 3, string, 4, KXBReaderOptional)), 0, "j=,k=v"},
      {"map of seven, value required",
       readInto<Settings>(KXBReaderMap(2, KXBReaderRequired, string, 3, string, 4, KXBReaderRequired)), -1, "k=v"},
      {"map of seven: the key is always required",
       readInto<Settings>(KXBReaderMap(8, KXBReaderOptional, string, 3, string, 4, KXBReaderOptional)), -1, ""},
      {"map of seven, optional and absent",
       readInto<Settings>(KXBReaderMap(9, KXBReaderOptional, string, 3, string, 4, KXBReaderRequired)), 0, ""},
      {"map of four", readInto<Settings>(KXBReaderMap(2, KXBReaderRequired, key, optionalValue)), 0, "j=,k=v"},
      {"map of four: the key as its reader says",
       readInto<Settings>(KXBReaderMap(8, KXBReaderRequired, KXBReaderID(string, 3, KXBReaderOptional), optionalValue)),
       0, "=v"},
      {"map over its data reader",
       readInto<Settings>(KXBReaderListEx(KXBReaderMapData(key, optionalValue), 2, KXBReaderRequired)), 0, "j=,k=v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own iterator, but all share one message, so an iterator left in the wrong
    // place by one reader cannot upset the next case.
    TestIterator it(*message);
    const void* start = it.position();
    std::string got;
    EXPECT_EQ(c.read(it, got), c.result);
    EXPECT_EQ(got, c.got);
    // Holds for the failing cases as well: a reader that descends must restore the position on
    // each way out.
    EXPECT_EQ(it.position(), start);
  }
}

// ---- writers ---------------------------------------------------------------------------

TEST(KXBWriterMakers, EachBuildsItsWriter) {
  const KXBStringWriter string;
  // Given with b first on purpose of order: std::map sorts by key, so the expected text has a
  // before b.
  const Settings settings{{"b", "2"}, {"a", "1"}};
  const char* const settingsText =
      "<m><_2><_3>a</_3><_4>1</_4></_2><_2><_3>b</_3><_4>2</_4></_2></m>";
  // The write functions return the writer's own result. Some call the writer directly and others
  // go through putObject, and both ways must give the same kind of text.
  const struct {
    const char* what;
    std::function<int(KXBMessageIterator&)> write;
    int result;
    const char* text;
  } cases[] = {
      {"by id", [&](KXBMessageIterator& it) { return KXBWriterID(string, 5)(it, std::string("v")); }, 0,
       "<m><_5>v</_5></m>"},
      {"by name", [&](KXBMessageIterator& it) { return KXBWriterID(string, "owner")(it, std::string("v")); }, 0,
       "<m><owner>v</owner></m>"},
      {"list of a by-id writer",
       [&](KXBMessageIterator& it) { return it.putObject(Strings{"a", "b"}, KXBWriterList(KXBWriterID(string, 1))); },
       0, "<m><_1>a</_1><_1>b</_1></m>"},
      {"list of a writer and an item id",
       [&](KXBMessageIterator& it) { return it.putObject(Strings{"a", "b"}, KXBWriterList(string, 1)); }, 0,
       "<m><_1>a</_1><_1>b</_1></m>"},
      {"list of named items",
       [&](KXBMessageIterator& it) { return it.putObject(Strings{"a"}, KXBWriterList(string, "item")); }, 0,
       "<m><item>a</item></m>"},
      {"map of three",
       [&](KXBMessageIterator& it) {
         return it.putObject(settings, KXBWriterMap(2, KXBWriterID(string, 3), KXBWriterID(string, 4)));
       },
       0, settingsText},
      {"map of five", [&](KXBMessageIterator& it) { return it.putObject(settings, KXBWriterMap(2, string, 3, string, 4)); },
       0, settingsText},
      {"list of pair items",
       [&](KXBMessageIterator& it) {
         // A map is also a list of pairs: the pair item writes key and value, and the list wraps
         // each pair in an element 2, giving the same text as the map writers.
         return it.putObject(settings, KXBWriterList(KXBWriterPairItem(KXBWriterID(string, 3), KXBWriterID(string, 4)), 2));
       },
       0, settingsText},
      {"a key that cannot be written: no value, the list ends with 1",
       [&](KXBMessageIterator& it) { return it.putObject(settings, KXBWriterMap(2, string, "not a name", string, 4)); },
       1, "<m><_2/></m>"},
      {"data: a text", [](KXBMessageIterator& it) { return it.putObject(std::string("v"), KXBWriterData(std::string(), 5)); },
       0, "<m><_5>v</_5></m>"},
      {"data: a number", [](KXBMessageIterator& it) { return KXBWriterData(std::int32_t(), 5)(it, std::int32_t(7)); }, 0,
       "<m><_5>7</_5></m>"},
      {"data: an identifier by name",
       [](KXBMessageIterator& it) { return KXBWriterData(KXBGUID(), "id")(it, KXBGUID(0, 1)); }, 0,
       "<m><id>00000000-0000-0000-0000-000000000001</id></m>"},
      {"data: a vector",
       [](KXBMessageIterator& it) {
         // The vector is used twice, once to deduce the writer's type and once as the data. Its
         // own order is kept, so 2 is written before 1.
         const std::vector<std::int32_t> items{2, 1};
         return it.putObject(items, KXBWriterData(items, 1));
       },
       0, "<m><_1>2</_1><_1>1</_1></m>"},
      {"data: a set",
       [](KXBMessageIterator& it) {
         // Unlike the vector, the set has sorted its items before the writer sees them, so b, a is
         // written as a, b.
         const StringSet items{"b", "a"};
         return it.putObject(items, KXBWriterData(items, "item"));
       },
       0, "<m><item>a</item><item>b</item></m>"},
      {"data: a list",
       [](KXBMessageIterator& it) {
         // Shows that the item writer follows the element type: booleans are written as the words
         // true and false.
         const std::list<bool> items{true, false};
         return it.putObject(items, KXBWriterData(items, 1));
       },
       0, "<m><_1>true</_1><_1>false</_1></m>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new message for each case, since what a writer adds would otherwise pile up in the text
    // compared below.
    KXBMessage message("m");
    TestIterator it(message);
    const void* start = it.position();
    // A list that stops early gives 1 and not -1. In the case of the bad key, "not a name"
    // contains spaces and cannot be an element name: the element 2 is already there when the key
    // fails, so it stays empty, its value is not tried and the second pair is not started.
    EXPECT_EQ(c.write(it), c.result);
    EXPECT_EQ(message.toText(), c.text);
    // Must hold for the failing key too, where the writer stops while it is inside the new element
    // 2.
    EXPECT_EQ(it.position(), start);
  }
}

}  // namespace
}  // namespace KXB
