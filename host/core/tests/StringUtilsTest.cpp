#include "kxb/StringUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtilsTest, MakeUniqueName) {
  struct Case {
    std::set<std::string> names;
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "centos", "centos"},
      {{"debian"}, "centos", "centos"},
      {{"centos"}, "centos", "centos_2"},
      {{"centos", "centos_2", "centos_3"}, "centos", "centos_4"},
      {{"centos", "centos_3"}, "centos", "centos_2"},
      {{"Centos"}, "centos", "centos"},  // case counts
      {{""}, "", "_2"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    KXB::makeUniqueName(c.names, name);
    EXPECT_EQ(name, c.expected) << c.name;
    EXPECT_EQ(c.names.count(name), 0u);
  }
}

TEST(StringUtilsTest, LowerCaseAndCaseFreeCompare) {
  EXPECT_EQ(KXB::toLower("X86_64 CentOS-7"), "x86_64 centos-7");
  EXPECT_EQ(KXB::toLower(""), "");
  struct Case {
    const char *a, *b;
    int sign;
  };
  const Case cases[] = {{"KVM", "kvm", 0}, {"", "", 0}, {"abc", "ABD", -1}, {"abcd", "ABC", 1},
                        {"abc", "abcd", -1}, {"Z", "a", 1}};
  for (const auto& c : cases) {
    int r = KXB::compareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

}  // namespace
