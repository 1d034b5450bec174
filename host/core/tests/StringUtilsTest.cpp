/*
 * Checks the KXB text helpers against tables of inputs and expected results. Each test loops over
 * its rows and uses non-fatal expectations, so one failing row doesn't hide the rest, and the
 * streamed input tells which row failed.
 */
#include "kxb/StringUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtilsTest, MakeUniqueName) {
  struct Case {
    std::set<std::string> names;
    std::string name;
    std::string expected;
  };
  // The suffix starts at _2 and takes the lowest free number: with centos and centos_3 present,
  // the result is centos_2.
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
    // makeUniqueName changes its argument in place, so it gets a copy of the const row.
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
  // The Z/a row proves folding: by raw ASCII, Z (90) would sort before a (97).
  const Case cases[] = {{"KVM", "kvm", 0}, {"", "", 0}, {"abc", "ABD", -1}, {"abcd", "ABC", 1},
                        {"abc", "abcd", -1}, {"Z", "a", 1}};
  for (const auto& c : cases) {
    int r = KXB::compareNoCase(c.a, c.b);
    // Reduces r to -1, 0 or 1, as only its sign is checked.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

TEST(StringUtilsTest, DecimalNumbersReadWholeOrNotAtAll) {
  struct Case {
    const char* text;
    bool ulongOk;
    std::uint32_t ulongValue;
    bool longlongOk;
    long long longlongValue;
  };
  const Case cases[] = {
      {"0", true, 0, true, 0},
      {"24", true, 24, true, 24},
      {"4294967295", true, 4294967295u, true, 4294967295LL},
      {"4294967296", false, 0, true, 4294967296LL},  // past 32 bits
      {"9223372036854775807", false, 0, true, 9223372036854775807LL},
      {"9223372036854775808", false, 0, false, 0},
      {"-1", false, 0, true, -1},
      {"", false, 0, false, 0},
      {"+5", false, 0, false, 0},
      {" 5", false, 0, false, 0},
      {"5 ", false, 0, false, 0},
      {"0x10", false, 0, false, 0},
      {"255.255.255.0", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    // 77 is no row's value, so it shows that a refused text leaves the output untouched:
    // 4294967296 keeps u at 77 but sets l.
    std::uint32_t u = 77;
    EXPECT_EQ(KXB::strToUlong(c.text, u), c.ulongOk) << c.text;
    EXPECT_EQ(u, c.ulongOk ? c.ulongValue : 77u) << c.text;
    long long l = 77;
    EXPECT_EQ(KXB::strToLonglong(c.text, l), c.longlongOk) << c.text;
    EXPECT_EQ(l, c.longlongOk ? c.longlongValue : 77) << c.text;
  }
}

}  // namespace
