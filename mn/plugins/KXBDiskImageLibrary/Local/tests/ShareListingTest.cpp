// What smbclient prints, read without a server: listing lines, status lines, and the
// static path helpers of KXBShareConnection.
#include <gtest/gtest.h>

#include <string>

#include "ShareListing.h"
#include "SmbClientRun.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBShareConnection.h"

namespace KXB {
namespace {

// A listing line as smbclient 4 prints it: "  %-30s%7.7s %8.0f  %s".
std::string entry(const std::string& name, const std::string& attributes, long long size) {
  // For entry("a.iso", "N", 6) the name is padded to 30 columns after two blanks, N is
  // right-aligned in seven and 6 in eight. A longer name or size is not cut but pushes the rest to
  // the right.
  char line[512];
  std::snprintf(line, sizeof line, "  %-30s%7.7s %8lld  %s", name.c_str(), attributes.c_str(), size,
                "Thu Dec 17 08:17:47 2026");
  return line;
}

// For a line that must be refused, the last three fields are fillers that the loop does not
// compare.
struct ListingCase {
  std::string line;
  bool parses;
  int isFolder;
  long long size;
  std::string name;
};

TEST(ShareListing, LinesAreEntriesWithTheWholeAttributeColumnStripped) {
  // Fixed offsets would fail here: the 51-character name overruns its 30 columns and shifts what
  // follows, and 5000000000 needs ten digits in an eight-wide column and more than 32 bits. The 26
  // blanks are exactly the length of the date with its two leading blanks, leaving nothing for a
  // name or size.
  const ListingCase cases[] = {
      {entry("a.iso", "N", 6), true, 0, 6, "a.iso"},
      {entry("sub", "D", 0), true, 1, 0, "sub"},
      {entry("archived.iso", "A", 12), true, 0, 12, "archived.iso"},
      {entry("readonly.dmg", "AR", 7), true, 0, 7, "readonly.dmg"},
      {entry("hidden.iso", "AHS", 3), true, 0, 3, "hidden.iso"},
      {entry("system dir", "DHS", 0), true, 1, 0, "system dir"},  // D anywhere in the column
      {entry("ro dir", "DR", 0), true, 1, 0, "ro dir"},
      {entry("DATA", "N", 2), true, 0, 2, "DATA"},                 // a name of attribute letters
      {entry("name with  blanks.iso", "N", 9), true, 0, 9, "name with  blanks.iso"},
      {entry("NT_STATUS_LOGON_FAILURE.iso", "N", 1), true, 0, 1, "NT_STATUS_LOGON_FAILURE.iso"},
      {entry("big.iso", "N", 5000000000LL), true, 0, 5000000000LL, "big.iso"},
      {entry("a-very-long-file-name-that-overflows-the-column.iso", "A", 4), true, 0, 4,
       "a-very-long-file-name-that-overflows-the-column.iso"},
      {"  DATA                                    2  Thu Dec 17 08:17:47 2026", true, 0, 2, "DATA"},  // no column
      {entry("crlf.iso", "N", 1) + "\r", true, 0, 1, "crlf.iso"},
      {entry(".", "D", 0), false, 0, 0, ""},
      {entry("..", "D", 0), false, 0, 0, ""},
      {entry(".hidden", "DH", 0), false, 0, 0, ""},
      {"\t\t264212084 blocks of size 1024. 81581788 blocks available", false, 0, 0, ""},
      {"Anonymous login successful", false, 0, 0, ""},
      {"  short line", false, 0, 0, ""},
      {std::string(26, ' '), false, 0, 0, ""},
      {"  x" + std::string(30, ' ') + "N     abc  Thu Dec 17 08:17:47 2026", false, 0, 0, ""},  // no size
  };
  for (const ListingCase& c : cases) {
    // Start values that no row expects, so a parser that returns true without writing its outputs
    // fails the comparisons below.
    int isFolder = -1;
    long long size = -1;
    std::string name;
    EXPECT_EQ(ShareListing::parseListingLine(c.line, &isFolder, &size, name), c.parses) << c.line;
    if (!c.parses) continue;
    EXPECT_EQ(isFolder, c.isFolder) << c.line;
    EXPECT_EQ(size, c.size) << c.line;
    EXPECT_EQ(name, c.name) << c.line;
  }
}

TEST(ShareListing, StatusTokensAreTakenFromStatusLinesOnly) {
  // A token counts at the start of a line, at its end after a colon, or inside "(Error ...)", with
  // or without a closing newline. In the two file name rows it runs on into ".iso" instead.
  const std::pair<std::string, std::string> cases[] = {
      {"session setup failed: NT_STATUS_LOGON_FAILURE\n", "NT_STATUS_LOGON_FAILURE"},
      {"tree connect failed: NT_STATUS_BAD_NETWORK_NAME\n", "NT_STATUS_BAD_NETWORK_NAME"},
      {"NT_STATUS_NO_SUCH_FILE listing \\nosuch\n", "NT_STATUS_NO_SUCH_FILE"},
      {"cd \\nosuch\\: NT_STATUS_OBJECT_NAME_NOT_FOUND\n", "NT_STATUS_OBJECT_NAME_NOT_FOUND"},
      {"do_connect: Connection to 127.0.0.1 failed (Error NT_STATUS_CONNECTION_REFUSED)\n",
       "NT_STATUS_CONNECTION_REFUSED"},
      {"NT_STATUS_IO_TIMEOUT", "NT_STATUS_IO_TIMEOUT"},
      // Names in listing lines and paths are not statuses.
      {entry("NT_STATUS_LOGON_FAILURE.iso", "N", 1) + "\n\n\t\t1 blocks of size 1024. 1 blocks available\n", ""},
      {"putting file \\x\\NT_STATUS_ACCESS_DENIED.iso as \\y (1 kb/s)\n", ""},
      {"", ""},
  };
  for (const auto& [output, token] : cases) EXPECT_EQ(ShareListing::findStatusToken(output), token) << output;
}

TEST(ShareListing, StatusTextsAndTheUnknownToken) {
  EXPECT_EQ(ShareListing::statusText("NT_STATUS_LOGON_FAILURE"), "Logon failure: unknown user name or bad password");
  EXPECT_EQ(ShareListing::statusText("NT_STATUS_OBJECT_PATH_NOT_FOUND"), "Path is not found");
  // findStatusToken accepts this token, but statusText has no sentence for it, so the token itself
  // follows the prefix. An empty token leaves the bare prefix with its blank.
  EXPECT_EQ(ShareListing::statusText("NT_STATUS_IO_TIMEOUT"), "Unknown error: NT_STATUS_IO_TIMEOUT");
  EXPECT_EQ(ShareListing::statusText(""), "Unknown error: ");
}

TEST(SharePaths, NormalizeSplitAndUNC) {
  // Slashes become backslashes, runs shrink to one and a trailing one goes, but a leading pair
  // survives as the UNC mark: "//host//share/dir/" turns into "\\host\share\dir", and three
  // leading backslashes become two.
  const std::pair<std::string, std::string> normalised[] = {
      {"//host//share/dir/", "\\\\host\\share\\dir"},
      {"\\\\host\\share\\\\\\dir\\", "\\\\host\\share\\dir"},
      {"\\\\\\host\\share", "\\\\host\\share"},
      {"sub/b.dmg", "sub\\b.dmg"},
      {"", ""},
  };
  for (const auto& [in, out] : normalised) {
    std::string path = in;
    KXBShareConnection::normalizePath(path);
    EXPECT_EQ(path, out) << in;
  }
  std::string service, folder;
  ASSERT_TRUE(KXBShareConnection::splitSharePath("\\\\h\\s", service, folder));
  EXPECT_EQ(service, "\\\\h\\s");
  // The share root gives a folder of one backslash, not an empty one. The deeper folder below also
  // ends in a backslash, so a file name can be appended directly to either.
  EXPECT_EQ(folder, "\\");
  ASSERT_TRUE(KXBShareConnection::splitSharePath("\\\\h\\s\\a\\b", service, folder));
  EXPECT_EQ(service, "\\\\h\\s");
  EXPECT_EQ(folder, "\\a\\b\\");
  EXPECT_FALSE(KXBShareConnection::splitSharePath("\\\\host", service, folder));
  EXPECT_TRUE(KXBShareConnection::isUNCPath("\\\\h"));
  EXPECT_FALSE(KXBShareConnection::isUNCPath("\\\\"));
  EXPECT_FALSE(KXBShareConnection::isUNCPath("//h/s"));
}

TEST(SharePaths, SambaURLsRoundTripAndMaskTheirPassword) {
  // User and password hold the URL's own separators, ':' and '@'. Base64 has neither in its
  // alphabet, so the parser can still tell where each part ends.
  const std::string url = KXBShareConnection::getSambaPath("\\\\h\\s\\d\\x.iso", "bob:@", "p@ss:word");
  std::string user, password, path;
  ASSERT_TRUE(KXBShareConnection::parseSambaPath("text before " + url, &user, &password, &path));
  EXPECT_EQ(user, "bob:@");
  EXPECT_EQ(password, "p@ss:word");
  EXPECT_EQ(path, "\\\\h\\s\\d\\x.iso");

  // In turn: no credentials, no '@' with a host behind it, a user that is not Base64, and another
  // scheme.
  for (const std::string bad : {"smb://abc", "smb://YQ==:YQ==", "smb://!!:YQ==@h/s", "http://YQ==:YQ==@h/s"})
    EXPECT_FALSE(KXBShareConnection::parseSambaPath(bad, &user, &password, &path)) << bad;

  const std::string masked = KXBShareConnection::maskSambaPath(url);
  EXPECT_EQ(masked.find("cEBzczp3b3Jk"), std::string::npos);  // Base64 of the password
  EXPECT_EQ(masked, "smb://Ym9iOkA=:***@h/s/d/x.iso");
}

TEST(SharePaths, ExtensionsCompareLowerCased) {
  EXPECT_TRUE(KXBShareConnection::checkExtension("dir/IMAGE.ISO", ".iso"));
  // The extension is compared with its dot, so "iso" does not match even though the name ends in
  // those letters.
  EXPECT_FALSE(KXBShareConnection::checkExtension("dir/IMAGE.ISO", "iso"));
  EXPECT_FALSE(KXBShareConnection::checkExtension("dir.iso/image", ".iso"));
  EXPECT_TRUE(KXBShareConnection::checkExtension("a\\b.dmg", ".dmg"));  // backslashes do not separate
}

// smbclient's -c splits at every ';' (inside quotes too), a '"' only toggles quoting, and a
// line break or NUL ends what it reads: a value holding one is refused, never quoted.
TEST(SmbClientCommand, ValuesAreQuotedWholeOrTheCommandIsRefused) {
  EXPECT_EQ(SmbClient::commandLine("test", "rename", {"a b.iso", "sub\\c'd.iso"}), "rename \"a b.iso\" \"sub\\c'd.iso\"");
  EXPECT_EQ(SmbClient::commandLine("test", "ls", {}), "ls");
  // The NUL case passes its length of 3, since a string built from the literal alone would stop at
  // "a", an acceptable value.
  for (const std::string& bad : {std::string("x;lcd ..;put passwd"), std::string("a\"b"), std::string("a\nb"),
                                 std::string("a\rb"), std::string("a\0b", 3), std::string(";")}) {
    // Resets the last error for each value; otherwise the refusal text left by the previous one
    // would satisfy the check below even if this call set none.
    setErrorMessageText("before");
    EXPECT_EQ(SmbClient::commandLine("test", "rmdir", {"fine", bad}), "") << bad;
    EXPECT_EQ(std::string(getErrorMessage()).rfind("Refused name", 0), 0u) << getErrorMessage();
    EXPECT_FALSE(SmbClient::isSafeCommandValue(bad)) << bad;
  }
}

}  // namespace
}  // namespace KXB
