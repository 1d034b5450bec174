// The element reader and writer templates: required and optional elements, lists, sets
// and maps (with a failure mid-list), replacement, type marks, polymorphic values.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "TestIterator.h"
#include "kxb/Debug.h"
#include "kxb/KXBDerivedParserFactory.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBReaderDerived.h"
#include "kxb/KXBReaderListT.h"
#include "kxb/KXBWriterListT.h"

namespace KXB {
namespace {

using test::parsed;
using test::TestIterator;

// ---- readers by key ------------------------------------------------------------------

TEST(KXBReaderIDT, RequiredOptionalTable) {
  // The flag matters only in the two rows where element 5 is absent: required gives -1 and
  // optional gives 0. An element that is there but holds x fails under both flags. In all rows
  // without a readable value the target must be left alone.
  const struct {
    const char* message;
    KXBReaderFlags flags;
    int result;
    std::int32_t value;  // after the read; preset 77
  } cases[] = {
      {"<m><_5>12</_5></m>", KXBReaderRequired, 0, 12},  // present
      {"<m><_5>12</_5></m>", KXBReaderOptional, 0, 12},
      {"<m><_6>12</_6></m>", KXBReaderRequired, -1, 77},  // absent
      {"<m><_6>12</_6></m>", KXBReaderOptional, 0, 77},   // absent: the default stays
      {"<m><_5>x</_5></m>", KXBReaderRequired, -1, 77},   // present, unreadable
      {"<m><_5>x</_5></m>", KXBReaderOptional, -1, 77},   // optional is about presence only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " flags " + std::to_string(c.flags));
    const auto message = parsed(c.message);
    TestIterator it(*message);
    const void* start = it.position();
    // No message contains 77, so finding it after the read proves that the target was not written.
    std::int32_t value = 77;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((KXBReaderIDT<int, KXBInt32Reader>(5, c.flags)(it, value)), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(it.position(), start);
  }
}

TEST(KXBReaderIDT, ByNameAndGetObj) {
  const auto message = parsed(
      "<m><owner><_1026>o</_1026></owner><_1866>0a1b2c3d-0000-4000-8000-00000000abcd</_1866><_9>zz</_9></m>");
  TestIterator it(*message);
  const void* start = it.position();
  std::string owner;
  // Readers nest: the outer one goes into the element named owner, and the inner one reads 1026
  // from there. Both steps have to be undone before the position is compared below.
  EXPECT_EQ((KXBReaderIDT<std::string, KXBReaderIDT<int, KXBStringReader>>(
                "owner", KXBReaderRequired, KXBReaderIDT<int, KXBStringReader>(1026, KXBReaderRequired))(it, owner)),
            0);
  EXPECT_EQ(owner, "o");

  KXBEID eid;
  // No reader is passed: getObj finds it from the type of the target.
  EXPECT_EQ(it.getObj(eid, 1866), 0);
  EXPECT_EQ(eid.toString(), "0a1b2c3d-0000-4000-8000-00000000abcd");
  // Given a value of its own so that the two failing reads below can be shown to leave it as it
  // was.
  KXBEID untouched(KXBGUID(1, 2));
  EXPECT_NE(it.getObj(untouched, 9), 0);     // present but not an identifier
  EXPECT_NE(it.getObj(untouched, 1010), 0);  // getObj with a key is always required
  EXPECT_EQ(untouched, KXBEID(KXBGUID(1, 2)));
  EXPECT_EQ(it.position(), start);

  // The empty key reads the current element itself, with no presence test.
  ASSERT_EQ(it.seek(9), 0);
  std::string own;
  EXPECT_EQ(it.getObj(own, 0), 0);
  EXPECT_EQ(own, "zz");
}

// A global because the handler is a plain function pointer and cannot capture anything. Each test
// that installs the handler sets it back to 0 first.
int recordedAborts = 0;
// Returns instead of ending the process, so the failed check goes on to give its caller -1, which
// the tests can then compare.
void recordAbort(const char*, const char*, int, const char*, const char*) { ++recordedAborts; }

TEST(KXBReaderIDT, EmptyKeyIsAFailedCheck) {
  // The handler is process-wide, so the previous one is put back before the test ends. Only EXPECT
  // checks stand in between, as a failing ASSERT would return early and leave this handler
  // installed.
  const AbortHandler previous = setAbortHandler(&recordAbort);
  recordedAborts = 0;
  KXBMessage message;
  TestIterator it(message);
  std::string value;
  // The empty key is 0 for a number and "" for a name. The optional flag does not excuse it, since
  // it speaks of a missing element and not of a missing key.
  EXPECT_EQ((KXBReaderIDT<int, KXBStringReader>(0, KXBReaderOptional)(it, value)), -1);
  EXPECT_EQ((KXBWriterIDT<std::string, KXBStringWriter>("")(it, value)), -1);
  std::set<std::string> set;
  EXPECT_EQ((KXBReaderSet(KXBStringReader(), 0, KXBReaderOptional)(it, set)), -1);
  setAbortHandler(previous);
  EXPECT_EQ(recordedAborts, 3);
  // The writer with the empty key must have refused before it touched the message.
  EXPECT_EQ(message.toText(), "<message/>");
}

// ---- lists, sets and maps ------------------------------------------------------------

TEST(KXBReaderListT, MissingListRequiredOrOptional) {
  const auto message = parsed("<m><_2>1</_2></m>");
  TestIterator it(*message);
  const void* start = it.position();
  // Starts with a 9 to show that an absent list does not clear the target, whether the read fails
  // or passes.
  std::vector<std::int32_t> items{9};
  EXPECT_EQ(KXBReaderList(KXBInt32Reader(), 1, KXBReaderRequired)(it, items), -1);
  EXPECT_EQ(KXBReaderList(KXBInt32Reader(), 1, KXBReaderOptional)(it, items), 0);
  EXPECT_EQ(items, std::vector<std::int32_t>{9});
  EXPECT_EQ(it.position(), start);
}

TEST(KXBReaderListT, FailureMidListKeepsTheItemsBefore) {
  // The third item is unreadable: two read, the fourth never looked at.
  const auto message = parsed("<m><_1>1</_1><_2>x</_2><_1>2</_1><_1>bad</_1><_1>4</_1></m>");
  TestIterator it(*message);
  const void* start = it.position();

  std::vector<std::int32_t> vector;
  // The element 2 between the items is skipped even though it holds x, because only elements with
  // id 1 count as items. The failure comes from "bad", after 1 and 2 were stored.
  EXPECT_EQ(KXBReaderList(KXBInt32Reader(), 1, KXBReaderRequired)(it, vector), -1);
  EXPECT_EQ(vector, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(it.position(), start);

  std::list<std::int32_t> list;
  // Optional makes no difference here: the list is present, and an item that cannot be read fails
  // it all the same.
  EXPECT_EQ(KXBReaderList(KXBInt32Reader(), 1, KXBReaderOptional)(it, list), -1);
  EXPECT_EQ(list, (std::list<std::int32_t>{1, 2}));

  std::set<std::int32_t> set;
  // The set is read through getObject and not by calling the reader, and keeps the same partial
  // content.
  EXPECT_EQ(it.getObject(set, KXBReaderSet(KXBInt32Reader(), 1, KXBReaderRequired)), -1);
  EXPECT_EQ(set, (std::set<std::int32_t>{1, 2}));
  EXPECT_EQ(it.position(), start);
}

TEST(KXBReaderListT, SetCollapsesRepeatedValues) {
  const auto message = parsed("<m><_1>x</_1><_1>y</_1><_1>x</_1></m>");
  KXBMessageIterator it(*message);
  std::set<std::string> set;
  // Meeting x a second time is not an error: the insert has no effect and the read goes on.
  EXPECT_EQ(it.getObject(set, KXBReaderSet(KXBStringReader(), 1, KXBReaderRequired)), 0);
  EXPECT_EQ(set, (std::set<std::string>{"x", "y"}));
}

TEST(KXBReaderListT, ListInAChildElement) {
  const auto message = parsed(
      "<m><_1412><_1010>0a1b2c3d-0000-4000-8000-00000000abcd</_1010>"
      "<_1010>0a1b2c3d-0000-4000-8000-00000000abce</_1010></_1412></m>");
  TestIterator it(*message);
  const void* start = it.position();
  std::set<KXBGUID> guids;
  // The last argument names the child element that holds the list. The reader then looks for its
  // 1010 items inside 1412.
  EXPECT_EQ(it.getObject(guids, KXBReaderSet(KXBGUID::Reader(), 1010, KXBReaderRequired), 1412), 0);
  EXPECT_EQ(guids.size(), 2u);
  std::set<KXBGUID> none;
  // The optional flag covers the items inside the child and not the child itself, so a missing
  // 1413 still fails.
  EXPECT_NE(it.getObject(none, KXBReaderSet(KXBGUID::Reader(), 1010, KXBReaderOptional), 1413), 0);
  EXPECT_EQ(it.position(), start);
}

// The settings of a node: items 1017, each with a name 1010 and a value 1018.
auto settingsReader(KXBReaderFlags listFlags) {
  // listFlags decides only whether the list may be absent. Within an item both the name and the
  // value are needed.
  return KXBReaderMap(1017, listFlags, KXBStringReader(), 1010, KXBStringReader(), 1018, KXBReaderRequired);
}

TEST(KXBReaderMap, SettingsTable) {
  // A failing item ends the read, so in the row where b lacks its value the complete item c after
  // it is not stored and only a=1 remains. A missing value element fails, but one that is present
  // and empty counts as an empty value.
  const struct {
    const char* what;
    const char* items;
    int result;
    std::map<std::string, std::string> settings;
  } cases[] = {
      {"no items", "", 0, {}},
      {"two in order", "<_1017><_1010>b</_1010><_1018>2</_1018></_1017><_1017><_1010>a</_1010><_1018>1</_1018></_1017>",
       0, {{"a", "1"}, {"b", "2"}}},
      {"repeated key keeps the first",
       "<_1017><_1010>a</_1010><_1018>1</_1018></_1017><_1017><_1010>a</_1010><_1018>2</_1018></_1017>", 0, {{"a", "1"}}},
      {"second lacks its value",
       "<_1017><_1010>a</_1010><_1018>1</_1018></_1017><_1017><_1010>b</_1010></_1017>"
       "<_1017><_1010>c</_1010><_1018>3</_1018></_1017>",
       -1, {{"a", "1"}}},
      {"first lacks its key", "<_1017><_1018>1</_1018></_1017><_1017><_1010>b</_1010><_1018>2</_1018></_1017>", -1, {}},
      {"empty value is a value", "<_1017><_1010>a</_1010><_1018 /></_1017>", 0, {{"a", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The element 1866 before the items checks that the reader passes over siblings which do not
    // belong to the list.
    const auto message = parsed(std::string("<get_hn_settings><_1866>n</_1866>") + c.items + "</get_hn_settings>");
    TestIterator it(*message);
    const void* start = it.position();
    std::map<std::string, std::string> settings;
    // The row without items gives 0 only because the list is optional here.
    EXPECT_EQ(it.getObject(settings, settingsReader(KXBReaderOptional)),
              c.result);
    EXPECT_EQ(settings, c.settings);
    EXPECT_EQ(it.position(), start);
  }
}

// ---- writers -------------------------------------------------------------------------

TEST(KXBWriterMap, WritesItemsInKeyOrder) {
  KXBMessage message("answer");
  KXBMessageIterator it(message);
  const std::map<std::string, std::string> settings{{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(it.putObject(settings, KXBWriterMap(1017, KXBStringWriter(), 1010, KXBStringWriter(), 1018)), 0);
  // The items were given as b, a; std::map hands them to the writer as a, b.
  EXPECT_EQ(message.toText(),
            "<answer><_1017><_1010>a</_1010><_1018>1</_1018></_1017>"
            "<_1017><_1010>b</_1010><_1018>2</_1018></_1017></answer>");
  // And it reads back the same.
  std::map<std::string, std::string> back;
  EXPECT_EQ(it.getObject(back, settingsReader(KXBReaderRequired)),
            0);
  EXPECT_EQ(back, settings);
}

TEST(KXBWriterListT, EmptyContainersWriteNothing) {
  KXBMessage message;
  KXBMessageIterator it(message);
  EXPECT_EQ(it.putObject(std::map<std::string, std::string>{},
                         KXBWriterMap(1017, KXBStringWriter(), 1010, KXBStringWriter(), 1018)),
            0);
  // No element is left behind for an empty container, so on reading it looks like an absent list
  // and needs an optional reader.
  EXPECT_EQ(it.putObject(std::vector<std::string>{}, KXBWriterList(KXBStringWriter(), 1)), 0);
  EXPECT_EQ(message.toText(), "<message/>");
}

// Writes a child 1 with the number, then fails on negative numbers.
struct FailingOnNegative : KXBWriterBase {
  int operator()(KXBMessageIterator& it, const std::int32_t& value) const {
    // The child is written before the result is decided, so a failing item leaves content that the
    // test can see.
    it.putValueInt(value, 1);
    return value < 0 ? -1 : 0;
  }
};

TEST(KXBWriterListT, ThirdItemFailing) {
  KXBMessage message;
  TestIterator it(message);
  const void* start = it.position();
  const std::vector<std::int32_t> items{1, 2, -3, 4};
  // The list stops at -3 with 1, although the item writer itself gave -1. Nothing is rolled back:
  // the two items before it stay, the element 7 of the failing one stays with its -3, and 4 is not
  // written.
  EXPECT_EQ(it.putObject(items, KXBWriterList(FailingOnNegative(), 7)), 1);
  EXPECT_EQ(message.toText(), "<message><_7><_1>1</_1></_7><_7><_1>2</_1></_7><_7><_1>-3</_1></_7></message>");
  EXPECT_EQ(it.position(), start);
}

TEST(KXBWriterListT, NullHandleEndsTheList) {
  KXBMessage message;
  KXBMessageIterator it(message);
  // The null handle is in the middle, so the test can tell an ended list from one that skips the
  // handle and goes on to c.
  const std::vector<boost::shared_ptr<std::string>> items{boost::shared_ptr<std::string>(new std::string("a")),
                                                          boost::shared_ptr<std::string>(),
                                                          boost::shared_ptr<std::string>(new std::string("c"))};
  EXPECT_EQ(it.putObject(items, KXBWriterListT<KXBWriterPointerT<KXBWriterIDT<int, KXBStringWriter>>>(
                                    KXBWriterPointerT<KXBWriterIDT<int, KXBStringWriter>>(
                                        KXBWriterIDT<int, KXBStringWriter>(1026)))),
            1);
  // For the null handle there is not even an empty element, unlike the failing item in the test
  // above.
  EXPECT_EQ(message.toText(), "<message><_1026>a</_1026></message>");
}

TEST(KXBMessageIteratorPutObject, KeyedWriteReplacesTheFirstElement) {
  const auto message = parsed("<m><_1010>old</_1010><_5>x</_5><_1010>second</_1010></m>");
  TestIterator it(*message);
  const void* start = it.position();
  // Replacing is a removal followed by an append: the first 1010, with "old", goes away, and the
  // new one is placed last and not where the old one stood. The 1010 holding "second" is left
  // alone.
  EXPECT_EQ(it.putObj(std::string("new"), 1010), 0);
  EXPECT_EQ(message->toText(), "<m><_5>x</_5><_1010>second</_1010><_1010>new</_1010></m>");
  EXPECT_EQ(it.putObj(KXBGUID(0, 1), "result"), 0);
  // The second write to the same name replaces the first, so the identifier read back below ends
  // in 2.
  EXPECT_EQ(it.putObj(KXBGUID(0, 2), "result"), 0);
  std::string result;
  EXPECT_EQ(it.getValue(result, "result"), 0);
  EXPECT_EQ(result, "00000000-0000-0000-0000-000000000002");
  EXPECT_EQ(it.position(), start);
  // The empty key writes into the current element.
  ASSERT_EQ(it.seek(5), 0);
  // Without a key the write goes to the current element, here 5, and its text x is replaced.
  EXPECT_EQ(it.putObj(std::string("y")), 0);
  EXPECT_EQ(it.getText(), "y");
}

TEST(KXBMessageIteratorPutObject, AKeyedWriteToAPathFailsAndChangesNothing) {
  // Writes take a single name: a path is refused before anything is replaced.
  const std::string text = "<m><a><b>old</b></a></m>";
  const auto message = parsed(text);
  TestIterator it(*message);
  const void* start = it.position();
  // The path a/b does lead to an element here, so a write that first removed the old value and
  // only then rejected the name would lose "old".
  EXPECT_NE(it.putObj(std::string("new"), "a/b"), 0);
  EXPECT_EQ(message->toText(), text);
  EXPECT_EQ(it.position(), start);
}

// ---- type marks ----------------------------------------------------------------------

struct UriWriter : KXBWriterBase {
  // putObject takes the marks from static functions of the writer. These two return strings and
  // give a namespace URI and a type name, while the numeric writers below use the forms without
  // Str.
  static const char* getStrNSID() { return "http://kxb.example/webservices/mn/4.0.0/virtual_server_request"; }
  static const char* getStrTypeID() { return "requestType"; }
  int operator()(KXBMessageIterator& it, const std::string& value) const { return it.putValue(value, 1262); }
};
struct NumericWriter : KXBWriterBase {
  static int getNSID() { return 2245; }
  // Just above 100, which the next writer shows is not written, so the two together pin down the
  // limit.
  static int getTypeID() { return 101; }
  int operator()(KXBMessageIterator&, const std::string&) const { return 0; }
};
struct LowTypeWriter : KXBWriterBase {
  static int getTypeID() { return 100; }
  int operator()(KXBMessageIterator&, const std::string&) const { return 0; }
};
struct NullTypeWriter : KXBWriterBase {
  // Declares that the writer has a type name but yields none, which the test further down expects
  // to be a failed check.
  static const char* getStrTypeID() { return nullptr; }
  int operator()(KXBMessageIterator& it, const std::string& v) const { return it.putValue(v); }
};

TEST(KXBMessageIteratorPutObject, TypeMarks) {
  const struct {
    const char* what;
    std::function<int(KXBMessageIterator&)> write;
    const char* text;
    // The mark-setting calls that the iterator saw, in order; empty where a type is not written.
    std::vector<std::string> calls;
  } cases[] = {
      {"default type 50 marks nothing",
       [](KXBMessageIterator& it) { return it.putObject(std::string("v"), KXBWriterSimple<std::string, static_cast<int (KXBMessageIterator::*)(const std::string&, int)>(&KXBMessageIterator::putValue)>(), 1); },
       "<m><_1>v</_1></m>", {}},
      {"type 100 is not written", [](KXBMessageIterator& it) { return it.putObject(std::string(), LowTypeWriter(), 1); },
       "<m><_1/></m>", {}},
      {"numeric namespace and type 101",
       [](KXBMessageIterator& it) { return it.putObject(std::string(), NumericWriter(), 1); },
       R"(<m><_1 ns="2245" type="101" type-ns="2245"/></m>)",
       {"setNSID 2245", "setTypeID 2245 101", "setNSID 0"}},
      {"namespace URI and type name",
       [](KXBMessageIterator& it) { return it.putObject(std::string("n"), UriWriter(), 1322); },
       R"(<m><_1322 ns="http://kxb.example/webservices/mn/4.0.0/virtual_server_request" type="requestType" )"
       R"(type-ns="http://kxb.example/webservices/mn/4.0.0/virtual_server_request"><_1262>n</_1262></_1322></m>)",
       {"setStrNSID http://kxb.example/webservices/mn/4.0.0/virtual_server_request",
        "setStrTypeID http://kxb.example/webservices/mn/4.0.0/virtual_server_request requestType", "setNSID 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KXBMessage message("m");
    TestIterator it(message);
    EXPECT_EQ(c.write(it), 0);
    EXPECT_EQ(message.toText(), c.text);
    // The order matters: the namespace is set first, then the type within it, and at the end the
    // namespace is set back to 0. That last call is the same for the numeric and the string forms.
    EXPECT_EQ(it.calls, c.calls);
    // Without the reset, elements written later through the same iterator could pick up this
    // writer's namespace.
    EXPECT_EQ(it.getCurrentNamespace(), "");
  }
}

TEST(KXBMessageIteratorPutObject, NullTypeStringIsAFailedCheck) {
  const AbortHandler previous = setAbortHandler(&recordAbort);
  recordedAborts = 0;
  KXBMessage message("m");
  KXBMessageIterator it(message);
  // The type name is checked before the writer runs, so the text v does not reach the message and
  // the root stays empty.
  EXPECT_EQ(it.putObjectInternal(std::string("v"), NullTypeWriter()), -1);
  setAbortHandler(previous);
  EXPECT_EQ(recordedAborts, 1);
  EXPECT_EQ(message.toText(), "<m/>");
}

TEST(KXBWriterIDT, ItemNamespace) {
  KXBMessage message("m");
  KXBMessageIterator it(message);
  KXBWriterIDT<int, KXBStringWriter> writer(1558);
  // The namespace is kept in the writer and ends up as the item-ns attribute on the element 1558
  // it creates, not on the root.
  writer.setItemNamespace(306);
  EXPECT_EQ(writer(it, std::string("d")), 0);
  EXPECT_EQ(message.toText(), R"(<m><_1558 item-ns="306">d</_1558></m>)");
}

// ---- polymorphic values --------------------------------------------------------------

struct Package {
  // Lets a handle to the base delete a derived object, and makes the type polymorphic, which the
  // dynamic_cast checks below need.
  virtual ~Package() = default;
  std::string name;
  struct Reader {
    int operator()(const KXBMessageIterator& it, Package& p) const { return it.getValue(p.name, 1); }
  };
};
struct Template : Package {
  std::string os;
  struct Reader {
    int operator()(const KXBMessageIterator& it, Template& t) const {
      // The base part is read first from the same element. Both parts are needed, so a template
      // without its element 2 fails even though its name was already stored in t.
      return (Package::Reader()(it, t) == 0 && it.getValue(t.os, 2) == 0) ? 0 : -1;
    }
  };
};
using PackageFactory = KXBDerivedParserFactoryT<Package, Package, Package, Package::Reader>;
using TemplateFactory = KXBDerivedParserFactoryT<Package, Package, Template, Template::Reader>;

TEST(KXBReaderDerived, PicksTheFactoryByTypeName) {
  // Constructing a factory registers it, so these two locals must live for as long as the test
  // reads.
  PackageFactory packages("package");
  TemplateFactory templates("template");
  const auto message = parsed(
      R"(<m><_1295 type="template"><_1>t</_1><_2>linux</_2></_1295><_1295 type="package"><_1>p</_1></_1295>)"
      R"(<_1295 type="other"><_1>o</_1></_1295><_1295 type="template"><_1>x</_1></_1295></m>)");
  TestIterator it(*message);
  const void* start = it.position();
  std::vector<boost::shared_ptr<const Package>> list;
  // The third item has no factory and there is no default: the list stops there.
  EXPECT_EQ(it.getObject(list, KXBReaderDerivedList<int, Package>(1295, KXBReaderRequired, false)), -1);
  // An ASSERT, because the lines below index the list: the two items read before the failure must
  // be there.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->name, "t");
  // The cast to a reference would throw if the factory had built a plain Package.
  EXPECT_EQ(dynamic_cast<const Template&>(*list[0]).os, "linux");
  EXPECT_EQ(list[1]->name, "p");
  EXPECT_EQ(dynamic_cast<const Template*>(list[1].get()), nullptr);
  EXPECT_EQ(it.position(), start);

  // A failing parse leaves the handle as it was.
  ASSERT_EQ(it.seek(1295), 0);
  // The seek stops at the first 1295 and each of these three steps moves on by one, which ends at
  // the fourth.
  ASSERT_EQ(it.nextSibling(1295), 0);
  ASSERT_EQ(it.nextSibling(1295), 0);
  ASSERT_EQ(it.nextSibling(1295), 0);  // type "template" without element 2
  boost::shared_ptr<Package> held(new Package());
  Package* before = held.get();
  // The factory for "template" is found, and it is the parse that fails. Allowing a default does
  // not help, and the handle must still point to the same object.
  EXPECT_EQ(it.getObject(held, KXBReaderDerived<Package>(true)), -1);
  EXPECT_EQ(held.get(), before);
}

TEST(KXBReaderDerived, DefaultFactoryOnlyWhenAskedFor) {
  const auto message = parsed(R"(<m type="unknown"><_1>d</_1></m>)");
  KXBMessageIterator it(*message);
  boost::shared_ptr<Package> value;
  // Asking for the default is not enough while no factory has been registered as one.
  EXPECT_EQ(it.getObject(value, KXBReaderDerived<Package>(true)), -1);  // no default set
  {
    // The true makes this factory the default. Its own name, "package", does not match "unknown",
    // so it can be reached only through that role.
    PackageFactory fallback("package", "", true);
    EXPECT_EQ(it.getObject(value, KXBReaderDerived<Package>(false)), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(it.getObject(value, KXBReaderDerived<Package>(true)), 0);
    // The handle is dereferenced on the next line, so the test has to stop here if it is null.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->name, "d");
  }
  // The destroyed factory is no longer the default.
  EXPECT_EQ(KXBDerivedParserFactory<Package>::factoryData()->defaultFactory, nullptr);
}

TEST(KXBDerivedParserFactory, DestructionDeregisters) {
  // Holding the registry data lets the test look into it directly, before and after the factories
  // are destroyed.
  const auto data = KXBDerivedParserFactory<Package>::factoryData();
  {
    // Registers under two keys, the name "kind" and the type "k", which are kept in separate maps.
    PackageFactory first("kind", "k");
    {
      // A name has one holder at a time, so the later registration wins. When this factory is
      // destroyed at the end of the block, the name is removed and not handed back to the first
      // one.
      TemplateFactory second("kind");  // takes the name over
      EXPECT_EQ(data->factories.at("kind"), &second);
    }
    // The name went with the factory that held it; the first one's type key stays.
    EXPECT_EQ(data->factories.count("kind"), 0u);
    EXPECT_EQ(data->factoriesByType.at("k"), &first);
  }
  // The first factory is gone now, and its type key with it. Its destructor ran although the name
  // it had registered was no longer in the map.
  EXPECT_EQ(data->factoriesByType.count("k"), 0u);
  // The registry is the same object as at the start, so emptying it does not lead to a new one.
  EXPECT_EQ(KXBDerivedParserFactory<Package>::factoryData(), data);
}

}  // namespace
}  // namespace KXB
