// KXBEnvConfig: optional string lists of a configuration, where an absent list, an
// explicitly empty one and a list holding an empty string must stay apart.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "kxb/KXBEnvConfig.h"
#include "kxb/KXBMessage.h"

namespace {

using KXB::KXBEnvConfig;
using StringSet = std::set<std::string>;

// A check that ends the function, ASSERT_EQ, can't be used in a function returning a value, so a
// text that doesn't parse is reported here with EXPECT_EQ and the test goes on. The message is
// moved into the configuration, which owns it from then on.
KXBEnvConfig configFrom(const std::string& text) {
  auto message = std::make_unique<KXB::KXBMessage>();
  EXPECT_EQ(0, message->fromText(text)) << text;
  return KXBEnvConfig(std::move(message));
}

TEST(KXBEnvConfigTest, ChildTypesTellAbsentFromEmptyFromGiven) {
  // An empty element alone gives an empty set, not {""}, but beside a filled one it counts as a
  // value: "ct" and an empty element give {"", "ct"}.
  const struct {
    const char* what;
    const char* config;
    bool specified;
    StringSet types;
  } cases[] = {
      {"only element empty", "<config><_2153/></config>", true, {}},
      {"no element", "<config><_2154>ct</_2154></config>", false, {}},
      {"two elements, one empty", "<config><_2153>ct</_2153><_2153></_2153></config>", true, {"", "ct"}},
      {"a repeated value collapses", "<config><_2153>vm</_2153><_2153>ct</_2153><_2153>vm</_2153></config>",
       true, {"ct", "vm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const KXBEnvConfig config = configFrom(c.config);
    KXBEnvConfig::StringSet types(StringSet{"stale"});  // a reused holder: nothing may survive
    ASSERT_EQ(0, config.getChildTypes(types));
    EXPECT_EQ(c.specified, types.isSpecified());
    EXPECT_EQ(c.types, types.get());
  }
}

// The number passed, 77, picks the <_77> elements. The "ct" of <_2153> in the same configuration
// must not get into the list.
TEST(KXBEnvConfigTest, ListOfAnotherElementReadsTheSameWay) {
  const KXBEnvConfig config = configFrom("<config><_2153>ct</_2153><_77>a</_77><_77>b</_77></config>");
  KXBEnvConfig::StringSet values;
  ASSERT_EQ(0, config.getStringListAttr(values, 77));
  EXPECT_TRUE(values.isSpecified());
  EXPECT_EQ((StringSet{"a", "b"}), values.get());
}

TEST(KXBEnvConfigTest, WithoutMessageFailsAndLeavesTheHolderAlone) {
  const KXBEnvConfig config;
  EXPECT_FALSE(config.hasMessage());
  KXBEnvConfig::StringSet types(StringSet{"kept"});
  // The result separates a failed read from an absent list: absent gives 0 and an unspecified
  // holder, while no message gives -1 and keeps both "kept" and the specified state.
  EXPECT_EQ(-1, config.getChildTypes(types));
  EXPECT_TRUE(types.isSpecified());
  EXPECT_EQ(StringSet{"kept"}, types.get());
}

}  // namespace
