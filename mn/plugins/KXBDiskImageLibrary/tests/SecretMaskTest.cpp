// What the operator's mask leaves of a text: a request's passwords, and the password part of
// paths and URLs with credentials, become "***"; everything else stays.
#include <gtest/gtest.h>

#include <string>

#include "KXBSecretMask.h"

namespace KXB {
namespace {

TEST(KXBSecretMask, HidesPasswordsAndCredentialsAndNothingElse) {
  const struct {
    const char* secret;
    const char* text;
    const char* masked;
  } cases[] = {
      {"", "no secret, no credentials: user 'bob'", "no secret, no credentials: user 'bob'"},
      {"pw", "pw at the start, and pw again; pwpw", "*** at the start, and *** again; ******"},
      {"*", "a mask's own character: *", "a mask's own character: ***"},
      {"", "'smb://Ym9i:aHVudGVyMg==@nas/isos/a.iso'", "'smb://Ym9i:***@nas/isos/a.iso'"},
      {"", "path 'smb:\\bob:hunter2@nas\\isos' refused", "path 'smb:\\bob:***@nas\\isos' refused"},
      {"", "\\\\bob:hunter2@nas\\isos and smb://u:p@h/s", "\\\\bob:***@nas\\isos and smb://u:***@h/s"},
      {"", "smb://bob@nas/isos has no password", "smb://bob@nas/isos has no password"},
      {"", "time 10:30 at noon @ home", "time 10:30 at noon @ home"},
      {"", "a:b:c@d", "a:b:***@d"},
      {"hunter2", "smb:\\bob:hunter2@nas", "smb:\\bob:***@nas"},
      {"", "path '\\\\bob:pass word@nas\\isos' refused", "path '\\\\bob:***@nas\\isos' refused"},
      {"", "smb://bob:it's (a) \"<pw>\"@nas/isos", "smb://bob:***@nas/isos"},
      {"", "smb:\\bob:a b@nas and \\\\ann:c\td@h", "smb:\\bob:***@nas and \\\\ann:***@h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KXBSecretMask mask;
    mask.add(c.secret);
    EXPECT_EQ(mask.apply(c.text), c.masked);
  }
}

}  // namespace
}  // namespace KXB
