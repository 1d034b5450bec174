/*
 * Tests the value holders KXBProperty and KXBOptionalProperty and the fixed-size string
 * limited_length_string. The optional holder keeps a value and a separate specified flag, so a
 * value can remain while the flag is off. The limited string also tells unspecified from empty,
 * but does so within its character buffer. Its length cases swap in a counting abort handler and
 * put the former one back at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kxb/Debug.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBProperty.h"
#include "kxb/limited_length_string.h"

namespace {

using OptionalString = KXB::KXBOptionalProperty<std::string>;
using TypeName = KXB::limited_length_string<16u, char>;

TEST(PropertyTest, OptionalHolderStates) {
  struct Case {
    const char* name;
    OptionalString holder;
    std::string value;
    bool specified;
  };
  OptionalString setEmpty;
  setEmpty.set("");
  OptionalString setThenUnspecified;
  setThenUnspecified.set("X");
  setThenUnspecified.specify(false);
  OptionalString unspecifiedAssigned("given");
  OptionalString unspecifiedSource;
  // Writing through get() changes the value but not the flag, which gives an unspecified holder
  // with text in it.
  unspecifiedSource.get() = "left over";
  unspecifiedAssigned = unspecifiedSource;  // copies value, then the flag
  OptionalString assignedValue;
  assignedValue = std::string("v");
  // Setting the flag alone makes the default value, here an empty string, count as given.
  OptionalString specifiedOnly;
  specifiedOnly.specify(true);
  const Case cases[] = {
      {"default", OptionalString(), "", false},
      {"from value", OptionalString("a"), "a", true},
      {"set empty", setEmpty, "", true},
      {"specify false after set", setThenUnspecified, "X", false},
      {"assigned from unspecified", unspecifiedAssigned, "left over", false},
      {"assigned a value", assignedValue, "v", true},
      {"specify alone", specifiedOnly, "", true},
      {"copy keeps flag", OptionalString(setThenUnspecified), "X", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.holder.get(), c.value) << c.name;
    EXPECT_EQ(static_cast<const std::string&>(c.holder), c.value) << c.name;
    EXPECT_EQ(c.holder->size(), c.value.size()) << c.name;
    EXPECT_EQ(c.holder.isSpecified(), c.specified) << c.name;
  }
}

// sameAs looks at the flags first and compares the values only when both are specified. Text left
// over in an unspecified holder therefore makes no difference, while a specified empty string
// differs from an unspecified one.
TEST(PropertyTest, OptionalHoldersAreTheSameByFlagThenValue) {
  OptionalString leftOver("left over");
  leftOver.specify(false);
  struct Case {
    const char* name;
    OptionalString a, b;
    bool same;
  };
  const Case cases[] = {
      {"both unspecified, different held values", OptionalString(), leftOver, true},
      {"both specified, equal", OptionalString("a"), OptionalString("a"), true},
      {"both specified, different", OptionalString("a"), OptionalString("b"), false},
      {"specified empty against unspecified", OptionalString(""), OptionalString(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.sameAs(c.b), c.same) << c.name;
    EXPECT_EQ(c.b.sameAs(c.a), c.same) << c.name;
  }
}

TEST(PropertyTest, PlainHolderIsTheValue) {
  KXB::KXBProperty<KXB::KXBGUID> id;
  EXPECT_FALSE(id->isValid());
  id.set(KXB::getGlobalScope());
  // The plain holder adds nothing around the value: the address and the size are those of the
  // value itself.
  EXPECT_EQ(static_cast<const void*>(&id), static_cast<const void*>(&id.get()));
  static_assert(sizeof(KXB::KXBProperty<KXB::KXBGUID>) == sizeof(KXB::KXBGUID));
  KXB::KXBProperty<std::set<std::string>> names;
  names->insert("a");
  KXB::KXBProperty<std::set<std::string>> copy(names);
  EXPECT_EQ(copy.get().count("a"), 1u);
  KXB::KXBOptionalProperty<int> number;
  EXPECT_EQ(number.get(), 0);
  number = 5;
  EXPECT_TRUE(number.isSpecified());
}

TypeName makeName(const char* text) { return TypeName(std::string(text)); }
TypeName emptySpecified() { return TypeName(std::string()); }

// The order is unspecified, then specified but empty, then non-empty texts in character order.
// Equality follows it, so an unspecified string and an empty specified one are not equal.
TEST(PropertyTest, LimitedLengthStringCompare) {
  struct Case {
    TypeName a, b;
    int sign;
  };
  const Case cases[] = {
      {TypeName(), TypeName(), 0},
      {emptySpecified(), TypeName(), 1},
      {TypeName(), emptySpecified(), -1},
      {emptySpecified(), emptySpecified(), 0},
      {makeName("taluvenco"), makeName("taluvenco"), 0},
      {makeName("hemiradix"), makeName("taluvenco"), -1},
      {makeName("taluvenco"), makeName("hemiradix"), 1},
      {makeName("a"), emptySpecified(), 1},
      {TypeName(), makeName("a"), -1},
  };
  for (const auto& c : cases) {
    int r = c.a.compare(c.b);
    // Reduces the result to -1, 0 or 1, since only the sign of compare is relied on here.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.c_str() << " vs " << c.b.c_str();
    EXPECT_EQ(c.a == c.b, c.sign == 0);
    EXPECT_EQ(c.a != c.b, c.sign != 0);
    EXPECT_EQ(c.a < c.b, c.sign < 0);
  }
  // A null pointer stands for unspecified and "" for specified but empty, so the two give
  // different results.
  EXPECT_EQ(TypeName().compare(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(TypeName().compare(""), -1);
  EXPECT_EQ(emptySpecified().compare(static_cast<const char*>(nullptr)), 1);
  EXPECT_EQ(emptySpecified().compare(""), 0);
  EXPECT_LT(makeName("abc").compare("abd"), 0);
}

int checksFailed = 0;
// Returns to the failed check, so the assignment goes on and stores the shortened text.
void countCheck(const char*, const char*, int, const char*, const char*) { ++checksFailed; }

TEST(PropertyTest, LimitedLengthStringLengths) {
  KXB::AbortHandler previous = KXB::setAbortHandler(&countCheck);
  checksFailed = 0;
  struct Case {
    std::string text;
    std::string kept;
    int failedChecks;
  };
  // A text that is too long is cut to 15 characters and fails one check, however much is lost: 16
  // and 20 characters both count 1.
  const Case cases[] = {
      {"", "", 0},
      {"taluvenco", "taluvenco", 0},
      {"123456789012345", "123456789012345", 0},         // 15: fits
      {"1234567890123456", "123456789012345", 1},        // 16: no room for the NUL
      {"12345678901234567890", "123456789012345", 1},
  };
  for (const auto& c : cases) {
    // Reset for each row, because failedChecks is the count for that row alone.
    checksFailed = 0;
    TypeName name;
    name = c.text;
    EXPECT_STREQ(name.c_str(), c.kept.c_str()) << c.text;
    EXPECT_TRUE(name.isSpecified()) << c.text;
    EXPECT_EQ(name.empty(), c.kept.empty());
    EXPECT_EQ(checksFailed, c.failedChecks) << c.text;
  }
  KXB::setAbortHandler(previous);
  // The 16 bytes are 15 characters and the NUL, which leaves no room for a separate flag.
  static_assert(sizeof(TypeName) == 16);

  TypeName name = makeName("x");
  // With text in the buffer there is no free byte to hold the flag, so the call has no effect.
  name.specify(false);  // a non-empty string stays specified
  EXPECT_TRUE(name.isSpecified());
  TypeName empty = emptySpecified();
  empty.specify(false);
  EXPECT_FALSE(empty.isSpecified());
  empty.specify(true);
  EXPECT_TRUE(empty.isSpecified());
  // In an empty string the first byte is the NUL and the second, otherwise unused, holds 1 for
  // specified.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&empty)[1], 1);
}

}  // namespace
