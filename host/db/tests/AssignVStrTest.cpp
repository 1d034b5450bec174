// assignVStr: a given text (also an empty one) reaches the column; a field that was not
// given makes the column NULL even when the holder carries text.
#include <gtest/gtest.h>

#include <string>

#include "kxb/AssignVStr.h"

namespace {

struct AssignCase {
  const char* label;
  KXB::KXBOptionalProperty<std::string> field;
  bool expectNull;
  const char* expectText;
};

KXB::KXBOptionalProperty<std::string> unspecifiedHolding(const std::string& text) {
  KXB::KXBOptionalProperty<std::string> field(text);
  field.specify(false);
  return field;
}

TEST(AssignVStrTest, SpecifiedTextIsWrittenUnspecifiedIsNull) {
  const AssignCase cases[] = {
      {"specified value", KXB::KXBOptionalProperty<std::string>("rack 4"), false, "rack 4"},
      {"specified empty", KXB::KXBOptionalProperty<std::string>(""), false, ""},
      {"unspecified holding text", unspecifiedHolding("stale"), true, ""},
  };
  for (const AssignCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASVStr column("old");  // a column that held a value before: NULL must replace it
    column.ClearAssigned();
    KXB::assignVStr(column, c.field);
    EXPECT_EQ(column.IsNull(), c.expectNull);
    EXPECT_EQ(column.Get(), c.expectText);
    EXPECT_TRUE(column.IsAssigned());  // an Update writes the column either way
  }
}

}  // namespace
