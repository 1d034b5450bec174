// Security ids in the rights table's spelling: the text of each kind of SID, that a
// client's token names the same id the access checker looks up, and the caller's list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kxb/KXBAccessChecker.h"
#include "kxb/KXBSecurityIds.h"

namespace {

using KXB::KXBSID;

TEST(KXBSecurityIdsTest, EachKindOfSIDHasItsText) {
  const struct Case {
    KXBSID sid;
    const char* text;
  } cases[] = {
      {KXB::userSID(0), "uid:0"},
      {KXB::userSID(1000), "uid:1000"},
      {KXB::userSID(4294967294u), "uid:4294967294"},
      {KXB::groupSID(100), "gid:100"},
      {KXB::KXBToken::getAgentToken(), nullptr},  // the host's own user: its uid
      {KXBSID({1, 2, 3}), "sid:010203"},
      {KXBSID({'x', 0, 0, 0, 1}), "sid:7800000001"},  // five bytes, not a group
      {KXBSID({0x27, 0x20, 0x4f, 0x52, 0x20, 0x31, 0x3d, 0x31}), "sid:27204f5220313d31"},  // "' OR 1=1"
      {KXBSID(), "sid:"},
  };
  for (const Case& c : cases) {
    const std::string expected = c.text ? c.text : KXB::KXBAccessChecker::securityIdOf(::getuid());
    EXPECT_EQ(expected, KXB::sidToSql(c.sid));
  }
}

TEST(KXBSecurityIdsTest, AClientsListIsItsUserThenItsGroupsAndEmptyWithoutAClient) {
  EXPECT_EQ(KXB::KXBAccessChecker::securityIdOf(1000), KXB::sidToSql(KXB::clientToken(1000)));
  EXPECT_EQ((std::vector<std::string>{"uid:1000"}), KXB::securityIdList(KXB::clientToken(1000)));
  EXPECT_TRUE(KXB::securityIdList(KXB::clientToken(std::nullopt)).empty());
  EXPECT_TRUE(KXB::securityIdList(KXB::clientToken(static_cast<uid_t>(-1))).empty());

  KXB::KXBToken token = KXB::clientToken(7);
  token.groups = {KXB::groupSID(20), KXB::groupSID(10)};
  EXPECT_EQ((std::vector<std::string>{"uid:7", "gid:10", "gid:20"}), KXB::securityIdList(token));
}

}  // namespace
