// The virtual machines' share routines: UNC paths and the samba form of a device location.
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXNShareConnection.h"

namespace {

using KXN::KXNShareConnection;
using KXN::KXNShareParams;

TEST(KXNShareConnectionTest, UNCPathsAndTheSambaFormRoundTripAndAnythingElseIsRefused) {
  struct Case {
    const char* path;
    bool unc;
  };
  const Case paths[] = {{"\\\\s\\x", true}, {"\\\\s", true}, {"\\\\", false}, {"//s/x", false}, {"c:\\x", false}};
  for (const Case& c : paths) EXPECT_EQ(KXNShareConnection::isUNCPath(c.path), c.unc) << c.path;

  const KXNShareParams odd("\\\\srv\\share\\a b.iso", "dom\\us:er@x", std::string("p\0w%", 4));
  const std::string samba = KXNShareConnection::convertToSamba(odd);
  const KXNShareParams back = KXNShareConnection::convertFromSamba(samba);
  EXPECT_EQ(back.path, odd.path);
  EXPECT_EQ(back.user, odd.user);
  EXPECT_EQ(back.password, odd.password);
  for (const char* text : {"smb://nocredentials/x", "smb://u:%4@srv/x", "smb://u:%G1@srv/x", "file:///x"}) {
    const KXNShareParams none = KXNShareConnection::convertFromSamba(text);
    EXPECT_TRUE(none.path.empty() && none.user.empty() && none.password.empty()) << text;
  }
}

}  // namespace
