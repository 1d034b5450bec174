// KXBShareConnection against the run's private smbd: transfers, folders, removal, the
// recursive listing, the failure texts of smbclient's statuses, and what never reaches the
// child (refused values) or outlives it (credentials and temporary files).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBShareConnection.h"
#include "kxb/KXBTestShares.h"

namespace KXB {
namespace {

namespace fs = std::filesystem;

class RecordingProgress : public KXBShareConnection::Progress {
 public:
  void report(const std::string& folder) const override { reports.push_back(folder); }
  void visit(const std::string& folder) const override { visits.push_back(folder); }
  mutable std::vector<std::string> reports;
  mutable std::vector<std::string> visits;
};

// Each test gets its own TMPDIR, so "nothing left behind" is checked on this test alone.
class ShareConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp = fs::temp_directory_path() / ("kxb-share-test-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    fs::remove_all(tmp);
  }
  bool tmpIsEmpty() const { return fs::is_empty(tmp); }

  KXBTestShares shares;
  fs::path tmp;
};

TEST_F(ShareConnectionTest, PutThenGetRoundTripsAnyBytesOnGuestAndUserShares) {
  const std::string content("line 1\r\nline 2\n\0binary\xff", 24);
  for (const auto& [path, user, password] :
       {std::tuple{shares.guestPath(), std::string(), std::string()},
        std::tuple{shares.userPath(), shares.user(), shares.password()}}) {
    KXBShareConnection c(shares.clientSettings());
    ASSERT_EQ(c.connect(path, user, password), 0) << getErrorMessage();
    ASSERT_EQ(c.putFile("file one.bin", content), 0) << getErrorMessage();
    ASSERT_EQ(c.putFile("file one.bin", "replaced " + content), 0) << getErrorMessage();
    std::string back;
    ASSERT_EQ(c.getFile("file one.bin", back), 0) << getErrorMessage();
    EXPECT_EQ(back, "replaced " + content);
  }
  std::string missing = "kept";
  KXBShareConnection c(shares.clientSettings());
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);
  EXPECT_EQ(c.getFile("no such file", missing), 10505);
  EXPECT_EQ(missing, "kept");
  EXPECT_TRUE(tmpIsEmpty()) << "credentials or copies were left in TMPDIR";
}

TEST_F(ShareConnectionTest, FoldersAreCreatedOnceEnteredAndRemovedWithEverythingBelow) {
  KXBShareConnection c(shares.clientSettings());
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);
  ASSERT_EQ(c.createDir("tree"), 0) << getErrorMessage();
  EXPECT_EQ(c.createDir("tree"), 0) << getErrorMessage();
  EXPECT_EQ(c.createDir("TREE"), 0) << "names compare as the server does";
  shares.put(shares.guestPath(), "", "", "tree\\a.iso", "a");
  shares.put(shares.guestPath(), "", "", "tree\\sub\\deeper\\b.iso", "b");
  shares.put(shares.guestPath(), "", "", "tree\\sub\\c.txt", "c");

  bool exists = false;
  ASSERT_EQ(c.checkExistence(&exists, "tree\\sub"), 0);
  EXPECT_TRUE(exists);
  ASSERT_EQ(c.checkExistence(&exists, "tree\\a.is?"), 0);
  EXPECT_FALSE(exists) << "a wildcard that lists a.iso is not the name a.iso";
  EXPECT_EQ(c.checkExistence(&exists, "tree\\absent"), 10505) << "a missing name fails the listing";

  KXBShareConnection inner(shares.clientSettings());
  ASSERT_EQ(inner.connect(shares.guestPath(), "", ""), 0);
  ASSERT_EQ(inner.changeDir("tree"), 0);
  EXPECT_EQ(inner.sharePath(), shares.guestPath() + "\\tree");
  ASSERT_EQ(inner.checkExistence(&exists, "a.iso"), 0);
  EXPECT_TRUE(exists);

  ASSERT_EQ(c.remove("tree"), 0) << getErrorMessage();
  EXPECT_FALSE(fs::exists(shares.guestFolderOnDisk() + "/tree"));
  EXPECT_EQ(c.remove("tree"), 0) << "a name the share does not know is removed already";
  EXPECT_TRUE(tmpIsEmpty());
}

// One time for all the runs of a scope: what is left bounds each run, and a spent time ends
// a run before smbclient starts; the bound ends with its scope.
TEST_F(ShareConnectionTest, ATimeBoundEndsTheRunsOfItsScopeOnceItIsSpent) {
  KXBShareConnection c(shares.clientSettings());
  {
    const KXBShareConnection::TimeBound bound(std::chrono::seconds(60));
    ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0) << getErrorMessage();
    {
      const KXBShareConnection::TimeBound spent(std::chrono::milliseconds(0));
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(c.connect(shares.guestPath(), "", ""), 10505);
      EXPECT_NE(std::string(getErrorMessage()).find("Timed out"), std::string::npos) << getErrorMessage();
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "no child ran";
      const KXBShareConnection::TimeBound longer(std::chrono::seconds(60));
      EXPECT_EQ(c.connect(shares.guestPath(), "", ""), 10505) << "an inner bound ends no later than the outer";
    }
    EXPECT_EQ(c.connect(shares.guestPath(), "", ""), 0) << getErrorMessage();
  }
  EXPECT_EQ(c.connect(shares.guestPath(), "", ""), 0) << getErrorMessage();
}

TEST_F(ShareConnectionTest, RemoveFailsWhenTheShareCannotBeListed) {
  KXBShareConnection c(shares.clientSettings());
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);
  shares.put(shares.guestPath(), "", "", "keep.iso", "k");
  c.setClientSettings(KXBShareClientSettings{1});  // nothing listens there
  const int rc = c.remove("keep.iso");
  const std::string text = getErrorMessage();
  EXPECT_EQ(rc, 10505);
  EXPECT_NE(text.find("Can't remove 'keep.iso'"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(shares.guestFolderOnDisk() + "/keep.iso"));
}

TEST_F(ShareConnectionTest, RecursiveListingFindsMaskedFilesAndReportsEachFolderWithOneOnce) {
  for (const char* file : {"a.iso", "readme.txt", "sub\\b.dmg", "sub\\C.ISO", "sub\\deeper\\d.iso",
                           "empty\\nothing.txt", "sub\\NT_STATUS_ACCESS_DENIED.iso"})
    shares.put(shares.guestPath(), "", "", file, std::string(7, 'x'));
  KXBShareConnection c(shares.clientSettings());
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);
  KXBFileInfoList files{{"already", 1}};
  RecordingProgress progress;
  ASSERT_EQ(c.getFileListRecursive(&files, {".iso", ".dmg"}, progress), 0) << getErrorMessage();
  EXPECT_EQ(files, (KXBFileInfoList{{"a.iso", 7}, {"already", 1}, {"sub\\C.ISO", 7},
                                    {"sub\\NT_STATUS_ACCESS_DENIED.iso", 7}, {"sub\\b.dmg", 7},
                                    {"sub\\deeper\\d.iso", 7}}))
      << "a file named like a status is a file";
  const std::string root = shares.guestPath();
  EXPECT_EQ(progress.reports, (std::vector<std::string>{root, root + "\\sub", root + "\\sub\\deeper"}));
  EXPECT_EQ(progress.visits.size(), 4u) << "root, empty, sub and sub\\deeper are each listed once";
}

TEST_F(ShareConnectionTest, StatusesOfTheServerBecomeReadableFailures) {
  KXBShareConnection c(shares.clientSettings());
  EXPECT_EQ(c.connect("\\\\127.0.0.1\\user", shares.user(), "wrong password"), 10505);
  EXPECT_EQ(std::string(getErrorMessage()),
            "Can't connect to share: Failed to connect to network share '\\\\127.0.0.1\\user' as user '" +
                shares.user() + "': Logon failure: unknown user name or bad password");
  EXPECT_EQ(c.connect("\\\\127.0.0.1\\nosuchshare", "", ""), 10505);
  EXPECT_EQ(std::string(getErrorMessage()),
            "Can't connect to share: Failed to connect to network share '\\\\127.0.0.1\\nosuchshare' as user '': "
            "Bad network name");
  EXPECT_TRUE(c.sharePath().empty()) << "a failed connect keeps nothing";

  KXBShareConnection ro(shares.clientSettings());
  ASSERT_EQ(ro.connect(KXBTestShares::readOnlyPath(), "", ""), 0);
  EXPECT_EQ(ro.putFile("x.iso", "x"), 10505);
  EXPECT_NE(std::string(getErrorMessage()).find("Access is denied"), std::string::npos) << getErrorMessage();
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ShareConnectionTest, UnsafeValuesAreRefusedBeforeAnyChildRuns) {
  KXBShareConnection c(shares.clientSettings());
  for (const std::string path : {"\\\\127.0.0.1", "-U\\x\\y", "\\\\-oops\\guest", "\\\\127.0.0.1\\gu\"est",
                                 "\\\\127.0.0.1\\guest x", "\\\\127.0.0.1\\guest\\a\nb"}) {
    EXPECT_EQ(c.connect(path, "", ""), 10505) << path;
    EXPECT_NE(std::string(getErrorMessage()).find("Error share path"), std::string::npos) << getErrorMessage();
  }
  EXPECT_EQ(c.connect(shares.guestPath(), "bob%guess", "pw"), 10505) << "a '%' would start a password";
  for (const std::string& secret : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
    EXPECT_EQ(c.connect(shares.guestPath(), secret, "pw"), 10505);
    EXPECT_EQ(c.connect(shares.guestPath(), "user", secret), 10505);
    EXPECT_EQ(std::string(getErrorMessage()).find(secret), std::string::npos) << "the text names no secret";
  }
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);
  for (const std::string& name : {std::string("a\"b"), std::string("a;b"), std::string("a\nb"), std::string("a\rb"),
                                 std::string("a\0b", 3)}) {
    EXPECT_EQ(c.createDir(name), 10505) << name;
    EXPECT_EQ(c.putFile(name, "x"), 10505) << name;
    std::string content;
    EXPECT_EQ(c.getFile(name, content), 10505) << name;
    EXPECT_EQ(c.rename("ok", name), 10505) << name;
    EXPECT_EQ(c.rename(name, "ok"), 10505) << name;
    bool exists = false;
    EXPECT_EQ(c.checkExistence(&exists, name), 10505) << name;
    EXPECT_EQ(c.remove(name), 10505) << name;
  }
  EXPECT_NE(std::string(getErrorMessage()).find("Refused name"), std::string::npos);
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(ShareConnectionTest, AFolderNameTheServerListsNeverRunsAsACommand) {
  // ';' is legal in a name on the share, and smbclient cuts its command at every ';',
  // quoted or not: removing the folder above must not turn the name into commands.
  const std::string victim = shares.guestFolderOnDisk() + "/victim";
  fs::create_directories(victim + "/x;mkdir pwned");
  fs::create_directories(victim + "/plain/x;mkdir pwned");
  std::ofstream(victim + "/plain/a.iso") << "a";
  KXBShareConnection c(shares.clientSettings());
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);

  EXPECT_EQ(c.remove("victim"), 10505);
  EXPECT_NE(std::string(getErrorMessage()).find("Can't remove 'victim'"), std::string::npos) << getErrorMessage();
  EXPECT_TRUE(fs::exists(victim + "/x;mkdir pwned")) << "a name no command can carry is left where it is";
  EXPECT_TRUE(fs::exists(victim + "/plain/x;mkdir pwned"));
  EXPECT_FALSE(fs::exists(victim + "/plain/a.iso")) << "the folder's own files still go";
  for (const auto& e : fs::recursive_directory_iterator(shares.guestFolderOnDisk()))
    EXPECT_NE(e.path().filename(), "pwned") << "a part of a listed name ran as a command: " << e.path();
  EXPECT_TRUE(tmpIsEmpty());
}

// A stand-in for smbclient that records what it was given, for what no server can show:
// argv, the environment, the credentials file's mode, an unknown status, a plain failure.
class FakeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kxb-fake-smbclient-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "tmp");
    const fs::path script = dir / "bin" / "smbclient";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "log=" << (dir / "log").string() << "\n"
                          << "printf '%s\\n' \"$@\" > \"$log.argv\"\n"
                          << "env > \"$log.env\"\n"
                          << "stat -c %a \"$3\" > \"$log.mode\"; cat \"$3\" > \"$log.credentials\"\n"
                          << "stat -c %a \"$(dirname \"$3\")\" > \"$log.foldermode\"\n"
                          << "echo \"$3\" > \"$log.path\"\n"
                          << "stat -c %a \"$PASSWD_FILE\" > \"$log.passwordmode\"; cat \"$PASSWD_FILE\" > \"$log.password\"\n"
                          << "exec sh -c \"$FAKE_SMBCLIENT\" smbclient \"$@\"\n";
    fs::permissions(script, fs::perms::owner_all);
    oldPath = std::getenv("PATH");
    ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("TMPDIR");
    ::unsetenv("FAKE_SMBCLIENT");
    fs::remove_all(dir);
  }
  std::string logged(const char* what) const {
    std::ifstream in((dir / ("log." + std::string(what))).string());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  std::string oldPath;
};

TEST_F(FakeClientTest, ThePasswordTravelsOnlyInAPrivateCredentialsFileThatIsGoneAfterwards) {
  ::setenv("FAKE_SMBCLIENT", "exit 0", 1);
  KXBShareConnection c{KXBShareClientSettings{}};  // no -p
  ASSERT_EQ(c.connect("\\\\host\\share\\dir", "alice", "s3cret-pw"), 0) << getErrorMessage();
  EXPECT_EQ(logged("argv"), "\\\\host\\share\n-A\n" + logged("path").substr(0, logged("path").size() - 1) +
                                "\n-D\n\\dir\\\n-c\nls *.\n");
  EXPECT_EQ(logged("env").find("s3cret-pw"), std::string::npos);
  EXPECT_EQ(logged("mode"), "600\n");
  EXPECT_EQ(logged("foldermode"), "700\n");
  EXPECT_EQ(logged("credentials"), "username = alice\n");
  EXPECT_EQ(logged("password"), "s3cret-pw") << "exactly, without a line end";
  EXPECT_EQ(logged("passwordmode"), "600\n");
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the credentials file and its folder are gone";

  ASSERT_EQ(c.connect("\\\\host\\share", "", ""), 0);
  EXPECT_EQ(logged("credentials"), "username = guest\n") << "no user logs in as guest";
  EXPECT_EQ(logged("password"), "");
}

TEST_F(FakeClientTest, UnknownTokensAndPlainFailuresHaveTheirTexts) {
  KXBShareConnection c{KXBShareClientSettings{}};  // no -p
  ::setenv("FAKE_SMBCLIENT", "echo 'tree connect failed: NT_STATUS_IO_TIMEOUT'; exit 0", 1);
  EXPECT_EQ(c.connect("\\\\host\\share", "bob", "pw"), 10505);
  EXPECT_EQ(std::string(getErrorMessage()),
            "Can't connect to share: Failed to connect to network share '\\\\host\\share' as user 'bob': "
            "Unknown error: NT_STATUS_IO_TIMEOUT");
  ::setenv("FAKE_SMBCLIENT", "echo 'something odd'; exit 3", 1);
  EXPECT_EQ(c.connect("\\\\host\\share", "bob", "pw"), 10505);
  EXPECT_EQ(std::string(getErrorMessage()),
            "Can't connect to share: Failed to execute command 'ls *.' on share '\\\\host\\share'");
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// Whether a name is there is the share's answer only: a listing that timed out is a failure
// of its own, never "not there".
TEST_F(FakeClientTest, AListingThatTimedOutIsAFailureNeverNotThere) {
  KXBShareConnection c{KXBShareClientSettings{}};
  // $7 is the command: the connect's listing goes well, the name's gives the case's answer.
  const auto answering = [](const std::string& answer) {
    return "if [ \"$7\" = 'ls *.' ]; then exit 0; fi; " + answer;
  };
  ::setenv("FAKE_SMBCLIENT", answering("exit 0").c_str(), 1);
  ASSERT_EQ(c.connect("\\\\host\\share", "bob", "pw"), 0) << getErrorMessage();
  const struct {
    const char* answer;
    int code;
    bool exists;
  } cases[] = {
      {"echo '  web  D  0  Mon Jan  1 00:00:00 2026'; exit 0", 0, true},
      {"echo 'NT_STATUS_NO_SUCH_FILE listing \\web'; exit 1", 0, false},
      {"echo 'NT_STATUS_IO_TIMEOUT'; exit 1", 10505, false},
      {"exit 1", 10505, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.answer);
    ::setenv("FAKE_SMBCLIENT", answering(k.answer).c_str(), 1);
    bool exists = !k.exists;
    EXPECT_EQ(c.findEntry(&exists, "web"), k.code) << getErrorMessage();
    if (k.code == 0) {
      EXPECT_EQ(exists, k.exists);
    }
  }
}

}  // namespace
}  // namespace KXB
