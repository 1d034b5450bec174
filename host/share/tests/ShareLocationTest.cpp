// The two forms of a share location: each reads back what it writes, both write the path
// alike, and each refuses the other's text where the credentials tell them apart.
#include <gtest/gtest.h>

#include <string>

#include "kxb/KXBShareLocation.h"

namespace {

using namespace KXB::ShareLocation;
using KXN::KXNShareParams;

struct Credentials {
  std::string user;
  std::string password;
};

// Credentials that need encoding in both forms: separators, a backslash, '%', '+', '/', a
// NUL, a blank, bytes above 127, and empty ones.
const Credentials kEncoded[] = {
    {"bob:@", "p@ss:word"},
    {"dom\\us:er@x", std::string("p\0w%", 4)},
    {"a+b/c=", "pa ss"},
    {"", ""},
    {"\xC3\xA4rger", "~-_."},
};

TEST(ShareLocation, EachFormReadsBackWhatItWritesAndBothWriteThePathAlike) {
  const std::string path = "\\\\srv\\share\\dir\\a b.iso";
  for (const Credentials& c : kEncoded) {
    const std::string url = makeDiskImageUrl(path, c.user, c.password);
    std::string user, password, back;
    ASSERT_TRUE(readDiskImageUrl(url, user, password, back)) << url;
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(back, path);

    const std::string location = makeDeviceImageLocation(KXNShareParams(path, c.user, c.password));
    ASSERT_TRUE(isDeviceImageLocation(location)) << location;
    const KXNShareParams params = readDeviceImageLocation(location);
    EXPECT_EQ(params.user, c.user);
    EXPECT_EQ(params.password, c.password);
    EXPECT_EQ(params.path, path);

    // Only the credentials differ: the same host, share and folders after the '@'.
    EXPECT_EQ(url.substr(url.find('@')), location.substr(location.find('@'))) << url << " / " << location;
  }
}

TEST(ShareLocation, EachReaderRefusesTheOtherFieldsTextWhenItsCredentialsTellThemApart) {
  const std::string path = "\\\\srv\\share\\x.iso";
  for (const Credentials& c : kEncoded) {
    if (c.user.empty() && c.password.empty()) continue;  // "smb://:@..." is the same text in both
    // A percent escape, or a length that is no multiple of four, is no Base64.
    std::string user, password, back;
    EXPECT_FALSE(readDiskImageUrl(makeDeviceImageLocation(KXNShareParams(path, c.user, c.password)), user, password,
                                  back))
        << c.user;
  }
  // Base64 padding, '+' and '/' are never left raw by the percent form.
  for (const Credentials& c : {Credentials{"bob:@", "p"}, Credentials{"a", "b"}, Credentials{"\xFB\xEF", "\xFF\xFF\xFF"}}) {
    const std::string url = makeDiskImageUrl(path, c.user, c.password);
    const KXNShareParams params = readDeviceImageLocation(url);
    EXPECT_TRUE(params.path.empty() && params.user.empty() && params.password.empty()) << url;
  }
  // The limit the field names keep apart: a Base64 text of letters and digits only is also
  // a plain percent text ("bob" is "Ym9i"), so the device reader takes it as written.
  const KXNShareParams taken = readDeviceImageLocation(makeDiskImageUrl(path, "bob", "pass12"));
  EXPECT_EQ(taken.user, "Ym9i");
  EXPECT_EQ(taken.password, "cGFzczEy");
}

TEST(ShareLocation, TextsOfNeitherFormAreRefused) {
  std::string user, password, path;
  for (const std::string bad : {"smb://abc", "smb://YQ==:YQ==", "smb://!!:YQ==@h/s", "http://YQ==:YQ==@h/s"})
    EXPECT_FALSE(readDiskImageUrl(bad, user, password, path)) << bad;
  for (const char* bad : {"smb://nocredentials/x", "smb://u:%4@srv/x", "smb://u:%G1@srv/x", "file:///x", "smb://u:p w@srv/x"}) {
    const KXNShareParams none = readDeviceImageLocation(bad);
    EXPECT_TRUE(none.path.empty() && none.user.empty() && none.password.empty()) << bad;
  }
}

}  // namespace
