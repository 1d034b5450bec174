#include "kxb/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, EncodesAndDecodesGoodInput) {
  struct Case {
    std::string plain;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe:@", 5), "AP/+OkA="},
      {"user name:with@signs", "dXNlciBuYW1lOndpdGhAc2lnbnM="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KXB::Base64::encode(c.plain), c.encoded);
    std::string out = "old";
    ASSERT_EQ(KXB::Base64::decode(c.encoded, out), 0) << c.encoded;
    EXPECT_EQ(out, c.plain);
    std::string inPlace = c.encoded;
    ASSERT_EQ(KXB::Base64::decode(inPlace), 0);
    EXPECT_EQ(inPlace, c.plain);
  }
}

TEST(Base64Test, RejectsBadInputAndLeavesOutputUnchanged) {
  const char* bad[] = {
      "Zg",        // not a multiple of four
      "Zg=",       // short padding
      "Z===",      // too much padding
      "====",      // padding only
      "Zm9v\n",    // line break
      "Zm 9",      // blank
      "Zm9v:A==",  // character outside the alphabet
      "Zg==Zm9v",  // padding in the middle
      "Zm=v",      // padding before a digit
      "Zh==",      // non-zero bits after the last byte
      "Zm9=",      // non-zero bits after the last two bytes
      "Zm9-",      // URL alphabet is not this one
  };
  for (const char* text : bad) {
    std::string out = "untouched";
    EXPECT_EQ(KXB::Base64::decode(text, out), -1) << text;
    EXPECT_EQ(out, "untouched") << text;
    std::string inPlace = text;
    EXPECT_EQ(KXB::Base64::decode(inPlace), -1) << text;
    EXPECT_EQ(inPlace, text);
  }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t len = 0; len <= all.size(); len += 37) {
    std::string part = all.substr(0, len), back;
    ASSERT_EQ(KXB::Base64::decode(KXB::Base64::encode(part), back), 0);
    EXPECT_EQ(back, part);
  }
}

}  // namespace
