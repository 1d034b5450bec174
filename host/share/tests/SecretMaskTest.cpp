// What the operator's mask leaves of a text: passwords where they stand as credentials (in
// paths and URLs, password elements, a credentials file's line, "user%password") become
// "***"; everything else stays, also where it holds a password's characters by chance.
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBSecretMask.h"

namespace KXB {
namespace {

TEST(KXBSecretMask, HidesPasswordsAndCredentialsAndNothingElse) {
  const struct {
    const char* secret;
    const char* text;
    const char* masked;
  } cases[] = {
      {"", "no secret, no credentials: user 'bob'", "no secret, no credentials: user 'bob'"},
      {"pw", "smbclient -U bob%pw and bob%pwd", "smbclient -U bob%*** and bob%pwd"},
      {"", "<_2251><_2253>bob</_2253><_2254>pw</_2254></_2251>", "<_2251><_2253>bob</_2253><_2254>***</_2254></_2251>"},
      {"", "<Device><SharePassword>a b</SharePassword><ShareUser>u</ShareUser>",
       "<Device><SharePassword>***</SharePassword><ShareUser>u</ShareUser>"},
      {"", "username = bob\npassword = a b c\nPassword=x", "username = bob\npassword = ***\nPassword=***"},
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
      // A node's text that echoes its commands, with the request's password known or not.
      {"PW",
       "mount -t cifs //127.0.0.1/user -o username=root,password=PW failed; smbclient -U root%PW; "
       "smb://root:PW@127.0.0.1/user",
       "mount -t cifs //127.0.0.1/user -o username=root,password=*** failed; smbclient -U root%***; "
       "smb://root:***@127.0.0.1/user"},
      {"", "-o username=root,password=PW failed; then", "-o username=root,password=***"},
      {"1", "export failed (password=1) on (root%1)", "export failed (password=***) on (root%***)"},
      {"1", "root%12 and password=1", "root%12 and password=***"},
      {"1", "password=12 and more", "password=***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KXBSecretMask mask;
    mask.add(c.secret);
    EXPECT_EQ(mask.apply(c.text), c.masked);
  }
}

TEST(KXBSecretMask, LeavesTextsThatHoldAPasswordsCharactersByChance) {
  const char* const passwords[] = {"1", "p", "user", "a much longer password of 2026"};
  const char* const texts[] = {
      "Failed to connect to network share '\\\\127.0.0.1\\user\\m1' as user 'user': NT_STATUS_LOGON_FAILURE",
      "The specified path \\\\nas\\isos is already exist",
      "Synchronizing file share 'a much longer password of 2026' (\\\\10.1.1.1\\p)",
      "with file share 'user' (\\\\127.0.0.1\\user\\m1) at 100% of 2026",
  };
  for (const char* password : passwords)
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(password) + " in " + text);
      KXBSecretMask mask;
      mask.add(password);
      EXPECT_EQ(mask.apply(text), text);
    }
}

// A password the server handed to a node may come back in any form: long enough, it is
// masked wherever it stands, bare or in Base64, and only it; a short one as by add.
TEST(KXBSecretMask, HidesAPasswordHandedOnWhereverItStandsOnceItIsLongEnough) {
  const struct {
    const char* secret;
    const char* text;
    const char* masked;
  } cases[] = {
      {"hunter22", "node said: hunter22 is wrong", "node said: *** is wrong"},
      {"hunter22", "key aHVudGVyMjI= refused (hunter22hunter22)", "key *** refused (******)"},
      {" kxb-1234 ", "mount failed for kxb-1234. and IGt4Yi0xMjM0IA==", "mount failed for ***. and ***"},
      {"hunter22", "-o username=bob,password=hunter22,vers=3 failed", "-o username=bob,password=***,vers=3 failed"},
      {"hunter22", "smbclient -U bob%hunter22 -c ls", "smbclient -U bob%*** -c ls"},
      {"hunter22", "hunter2 and aHVudGVy stay", "hunter2 and aHVudGVy stay"},
      // Shorter: only where it stands as a credential.
      {"12345", "error 12345 and MTIzNDU= at bob%12345", "error 12345 and MTIzNDU= at bob%***"},
      {"  pw5  ", "pw5 failed", "pw5 failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KXBSecretMask mask;
    mask.addAnywhere(c.secret);
    EXPECT_EQ(mask.apply(c.text), c.masked);
  }
}

}  // namespace
}  // namespace KXB
