// The "disk_image_library" operator as the host runs it (DiskImagePlugInTest): what a
// request must carry, how reports frame the library call, the error texts, the encodings
// of the answers, the configured sync timeout, and passwords kept from the client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DiskImagePlugInTest.h"
#include "kxb/Base64.h"

namespace KXB {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = KXBAnswerStatus::Kind;

std::string b64(const std::string& text) { return Base64::encode(text); }

class DiskImageLibraryOperator : public DiskImagePlugInTest {
 protected:
  int shareCount() {
    KXBFileShareIDList ids;
    EXPECT_EQ(library.listFileShares(&ids), 0);
    return static_cast<int>(ids.size());
  }
};

TEST_F(DiskImageLibraryOperator, AnUnreadableArgumentAnswers400BeforeAnyReportOrLibraryCall) {
  const std::string id = "<_1010>" + addShare("\\\\nas\\kept").toString() + "</_1010>";
  const struct {
    const char* command;
    std::string body;
    const char* text;
  } cases[] = {
      {"add_file_share", "<_1495>false</_1495>", "can't read file share parameters (element _2251 is missing)"},
      {"add_file_share", "<_2251><_2255>x</_2255></_2251><_1495>false</_1495>", "can't read file share parameters (element _2251/_2255 holds 'x')"},
      {"add_file_share", "<_2251><_2252>\\\\nas\\new</_2252></_2251>", "can't read sync parameter"},
      {"set_file_share", "<_1495>true</_1495>", "can't read file share (element _2251 is missing)"},
      {"set_file_share", "<_2251>" + id + "</_2251>", "can't read sync parameter"},
      {"del_file_shares", "", "can't read id list of file share (element _1010 is missing)"},
      {"del_file_shares", id + "<_1010>x</_1010>", "can't read id list of file share (element _1010 holds 'x')"},
      {"get_file_share", "", "can't read id of file share (element _1010 is missing)"},
      {"is_file_share_accessible", "<_1010>x</_1010>", "can't read id of file share (element _1010 holds 'x')"},
      {"update_file_share_status", "", "can't read id of file share (element _1010 is missing)"},
      {"sync_file_shares", "<_1010>x</_1010>", "can't read id list of file share (element _1010 holds 'x')"},
      {"set_disk_image", "", "can't read disk image (element _2259 is missing)"},
      {"get_disk_image", "", "can't read disk image id (element _1010 is missing)"},
      {"get_disk_image_full_path", "<_1010></_1010>", "can't read disk image id (element _1010 holds '')"},
      {"list_disk_images", "<_1010>x</_1010>", "can't read id list of file share (element _1010 holds 'x')"},
      {"find_disk_images", "", "can't read path list of disk image (element _1156 is missing)"},
      {"find_disk_images", "<_1156>not*base64</_1156>", "can't read path list of disk image (element _1156 holds 'not*base64')"},
      {"enable_disk_images", "<_1190>true</_1190>", "can't read id list of disk image (element _1010 is missing)"},
      {"enable_disk_images", id, "can't read enable bool property"},
      {"identify_disk_image", "<_2247>" + b64("u") + "</_2247><_1032></_1032>", "can't read path"},
      {"identify_disk_image", "<_1156>" + b64("\\\\nas\\a.iso") + "</_1156><_1032></_1032>", "can't read user name"},
      {"identify_disk_image", "<_1156>" + b64("\\\\nas\\a.iso") + "</_1156><_2247>" + b64("u") + "</_2247>",
       "can't read password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const Outcome out = call(c.command, c.body);
    EXPECT_EQ(out.status.kind, Kind::Error) << out.text;
    EXPECT_EQ(out.status.code, 400);
    EXPECT_EQ(out.status.text, std::string("Invalid request: ") + c.text);
    EXPECT_TRUE(out.reports.empty()) << out.reports.front();
  }
  EXPECT_EQ(shareCount(), 1) << "no request reached the library";
}

TEST_F(DiskImageLibraryOperator, AbsentOptionalListsAreEmptySets) {
  const KXBGUID a = addShare("\\\\127.0.0.1\\a");
  const KXBGUID b = addShare("\\\\127.0.0.1\\b");
  const KXBGUID inA = insertImage(a, "x.iso", "\\\\127.0.0.1\\a\\x.iso");
  const KXBGUID inB = insertImage(b, "y.iso", "\\\\127.0.0.1\\b\\y.iso");

  const Outcome all = call("list_disk_images");
  EXPECT_EQ(all.status.kind, Kind::Ok) << all.text;
  std::vector<std::string> ids = values(all.text, 1010);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> expected{inA.toString(), inB.toString()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_THAT(values(call("list_disk_images", "<_1010>" + b.toString() + "</_1010>").text, 1010),
              ElementsAre(inB.toString()));

  // No ids: every share; both are unreachable names on the run's smbd, so the first refuses.
  const Outcome sync = call("sync_file_shares");
  EXPECT_EQ(sync.status.kind, Kind::Error) << sync.text;
  EXPECT_EQ(sync.status.code, 10505);
  EXPECT_THAT(sync.status.text, HasSubstr("File share connection error : Can't synchronize file share"));
}

TEST_F(DiskImageLibraryOperator, ReportsFrameTheLibraryCallAndTheAnswerFollows) {
  const std::string path = shares.guestPath();
  const Outcome added = call("add_file_share", "<_2251><_1011>lab</_1011><_2252>" + path +
                                                   "</_2252><_2257>4</_2257></_2251><_1495>false</_1495>");
  ASSERT_EQ(added.status.kind, Kind::Ok) << added.text;
  EXPECT_THAT(added.reports, ElementsAre("start: with file share 'lab' (" + path + ")",
                                         "progress: Adding file share 'lab'", "finish"));
  const std::vector<std::string> ids = values(added.text, 1010);
  ASSERT_EQ(ids.size(), 1u) << added.text;
  EXPECT_LT(added.text.find("<ok"), added.text.find("<_1010>")) << "the id follows the ok";
  EXPECT_EQ(storedShare(guidOf(ids[0])).name.get(), "lab");

  // A synchronisation reports its steps between the same two marks.
  shares.put(path, "", "", "dvd\\b.iso", "image");
  const Outcome synced = call("sync_file_shares", "<_1010>" + ids[0] + "</_1010>");
  ASSERT_EQ(synced.status.kind, Kind::Ok) << synced.text;
  ASSERT_GE(synced.reports.size(), 4u);
  EXPECT_EQ(synced.reports.front(), "start: sync_file_shares");
  EXPECT_EQ(synced.reports.back(), "finish");
  EXPECT_THAT(synced.reports, testing::Contains("progress: Synchronizing file share 'lab'"));
  EXPECT_THAT(synced.reports, testing::Contains("progress: Listing disk images from '" + path + "\\dvd' folder..."));

  // A refused call is framed too, and writes no answer elements.
  const Outcome refused = call("get_file_share", "<_1010>" + KXBGUID(1, 2).toString() + "</_1010>");
  EXPECT_THAT(refused.reports, ElementsAre("start: get_file_share", "finish"));
  EXPECT_EQ(refused.status.code, 10502);
  EXPECT_EQ(refused.status.text, "File share does not exist : Can't find file share with specified ID");
  EXPECT_THAT(refused.text, Not(HasSubstr("_2251")));
}

TEST_F(DiskImageLibraryOperator, WrongDiskImageParametersReadAsWrongShareParameters) {
  const Outcome out = call("set_disk_image", "<_2259><_1011>n</_1011></_2259>");
  EXPECT_EQ(out.status.code, 10507) << out.text;
  EXPECT_EQ(out.status.text, "File share parameter(s) is wrong : ID of disk image should be specified");
}

TEST_F(DiskImageLibraryOperator, AnswersCarryTheirEncodings) {
  const KXBGUID share = addShare("\\\\127.0.0.1\\isos");
  const KXBGUID image = insertImage(share, "dir & more\\é 1.iso", "\\\\127.0.0.1\\isos\\dir & more\\é 1.iso");

  // The full path in Base64 at 1156, readable back as find_disk_images and
  // identify_disk_image take it.
  const Outcome full = call("get_disk_image_full_path", "<_1010>" + image.toString() + "</_1010>");
  ASSERT_EQ(full.status.kind, Kind::Ok) << full.text;
  const std::vector<std::string> encoded = values(full.text, 1156);
  ASSERT_EQ(encoded.size(), 1u);
  std::string path;
  ASSERT_EQ(Base64::decode(encoded[0], path), 0);
  EXPECT_EQ(path, "\\\\127.0.0.1\\isos\\dir & more\\é 1.iso");

  const Outcome found = call("find_disk_images",
                             "<_1156>" + b64(KXBShareConnection::getSambaPath(path, "", "")) + "</_1156>");
  ASSERT_EQ(found.status.kind, Kind::Ok) << found.text;
  EXPECT_THAT(found.text, HasSubstr("<_1010>" + image.toString() + "</_1010>"));
  const Outcome identified = call("identify_disk_image", "<_1156>" + encoded[0] + "</_1156><_2247>" + b64("") +
                                                             "</_2247><_1032></_1032>");
  ASSERT_EQ(identified.status.kind, Kind::Ok) << identified.text;
  EXPECT_THAT(identified.text, HasSubstr("<_2273>0</_2273>"));
  EXPECT_THAT(identified.text, HasSubstr("<_1010>" + image.toString() + "</_1010>"));

  // Integers: the probe's status and accessibility (an unknown share name is unavailable).
  const Outcome status = call("update_file_share_status", "<_1010>" + share.toString() + "</_1010>");
  EXPECT_THAT(values(status.text, 1192), ElementsAre("1")) << status.text;
  const Outcome accessible = call("is_file_share_accessible", "<_1010>" + share.toString() + "</_1010>");
  EXPECT_THAT(values(accessible.text, 1799), ElementsAre("0")) << accessible.text;
  const KXBGUID guest = addShare(shares.guestPath());
  EXPECT_THAT(values(call("is_file_share_accessible", "<_1010>" + guest.toString() + "</_1010>").text, 1799),
              ElementsAre("1"));
}

TEST_F(DiskImageLibraryOperator, TheSyncTimeoutIs240UnlessConfigured) {
  const KXBGUID id = addShare(shares.guestPath());
  const std::string body = "<_1010>" + id.toString() + "</_1010>";
  // A synchronisation that began 300 s ago: past the default lease, within a 600 s one.
  holdLease(id, kNow - 300);
  configure("<sync_timeout>600</sync_timeout>");
  EXPECT_THAT(values(call("update_file_share_status", body).text, 1192), ElementsAre("2"));
  EXPECT_EQ(call("sync_file_shares", body).status.code, 10505);

  configure();  // the key gone: 240 again
  EXPECT_THAT(values(call("update_file_share_status", body).text, 1192), ElementsAre("0"));

  holdLease(id, kNow - 300);
  configure("<sync_timeout>0</sync_timeout>");  // refused: 240
  EXPECT_THAT(values(call("update_file_share_status", body).text, 1192), ElementsAre("0"));
}

TEST_F(DiskImageLibraryOperator, PasswordsNeverReachTheClient) {
  const std::string password = "hunter2 secret";
  const Outcome added = call("add_file_share", "<_2251><_1011>private</_1011><_2252>" + shares.userPath() +
                                                   "</_2252><_2253>" + shares.user() + "</_2253><_2254>" + password +
                                                   "</_2254></_2251><_1495>false</_1495>");
  ASSERT_EQ(added.status.kind, Kind::Ok) << added.text;
  const std::string id = values(added.text, 1010).at(0);
  EXPECT_EQ(storedShare(guidOf(id)).password.get(), password) << "the library keeps it";

  const Outcome got = call("get_file_share", "<_1010>" + id + "</_1010>");
  ASSERT_EQ(got.status.kind, Kind::Ok) << got.text;
  EXPECT_THAT(got.text, HasSubstr("<_2253>" + shares.user() + "</_2253>"));
  EXPECT_THAT(got.text, Not(HasSubstr("_2254")));
  EXPECT_THAT(got.text, Not(HasSubstr("hunter2")));

  // Texts that echo what the client typed: a path given as a URL with the credentials in it.
  const std::string url = "smb://bob:hunter2@nas/isos";
  const Outcome refused = call("add_file_share", "<_2251><_1011>n</_1011><_2252>" + url + "</_2252><_2253>bob</_2253>"
                                                 "<_2254>hunter2</_2254></_2251><_1495>true</_1495>");
  EXPECT_EQ(refused.status.code, 10503) << refused.text;
  EXPECT_THAT(refused.status.text, HasSubstr(":***@nas"));
  for (const std::string& text : refused.reports) EXPECT_THAT(text, Not(HasSubstr("hunter2")));
  EXPECT_THAT(refused.text, Not(HasSubstr("hunter2")));

  const Outcome changed = call("set_file_share", "<_2251><_1010>" + id + "</_1010><_2252>" + url +
                                                     "</_2252></_2251><_1495>false</_1495>");
  EXPECT_EQ(changed.status.code, 10503) << changed.text;
  EXPECT_THAT(changed.text, Not(HasSubstr("hunter2")));
}

TEST_F(DiskImageLibraryOperator, EveryShareIsCheckedAsItWillBeStored) {
  const KXBGUID guest = addShare("\\\\nas\\guest");
  const KXBGUID withUser = addShare("\\\\nas\\private", 0x4, "bob", "pw");
  auto share = [](const std::string& fields) { return "<_2251>" + fields + "</_2251><_1495>false</_1495>"; };
  auto of = [](const KXBGUID& id) { return "<_1010>" + id.toString() + "</_1010>"; };
  const struct {
    const char* what;
    const char* command;
    std::string body;
    const char* text;
  } cases[] = {
      {"a user alone on a guest share", "set_file_share", share(of(guest) + "<_2253>ann</_2253>"),
       "password of file share should be specified with its user 'ann'"},
      {"an empty password beside a stored user", "set_file_share", share(of(withUser) + "<_2254></_2254>"),
       "password of file share should be specified with its user 'bob'"},
      {"a status no share takes", "set_file_share", share(of(guest) + "<_2255>7</_2255>"),
       "status of file share should be 0 (online), 1 (unavailable) or 3 (not writable), not 7"},
      {"a negative status", "set_file_share", share(of(guest) + "<_2255>-1</_2255>"), "not -1"},
      {"a user with '%' at add", "add_file_share",
       share("<_2252>\\\\nas\\new</_2252><_2253>bob%pw</_2253><_2254>pw</_2254>"), "Refused user name"},
      {"a user with '%' at set", "set_file_share", share(of(withUser) + "<_2253>bob%pw</_2253>"),
       "Refused user name"},
      {"a user with a line break", "add_file_share",
       share("<_2252>\\\\nas\\new</_2252><_2253>bob\nroot</_2253><_2254>pw</_2254>"), "Refused user name"},
      {"a password with a line break at add", "add_file_share",
       share("<_2252>\\\\nas\\new</_2252><_2253>bob</_2253><_2254>pass\nword</_2254>"), "Refused password"},
      {"a password with a line break at set", "set_file_share", share(of(withUser) + "<_2254>pass\nword</_2254>"),
       "Refused password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = call(c.command, c.body);
    EXPECT_EQ(out.status.code, 10503) << out.text;
    EXPECT_THAT(out.status.text, HasSubstr(c.text));
    EXPECT_THAT(out.status.text, Not(HasSubstr("%pw"))) << "a user that may hold a password is not echoed";
  }
  EXPECT_EQ(shareCount(), 2);
  const KXBFileShare g = storedShare(guest), u = storedShare(withUser);
  EXPECT_EQ(g.user.get(), "");
  EXPECT_EQ(g.status.get(), 1);
  EXPECT_EQ(u.user.get(), "bob");
  EXPECT_EQ(u.password.get(), "pw");

  // Changing the user and the password together, or the name alone, still goes.
  EXPECT_EQ(call("set_file_share", share(of(guest) + "<_2253>ann</_2253><_2254>x</_2254>")).status.kind, Kind::Ok);
  EXPECT_EQ(call("set_file_share", share(of(withUser) + "<_1011>renamed</_1011>")).status.kind, Kind::Ok);
  EXPECT_EQ(call("set_file_share", share(of(guest) + "<_2255>3</_2255>")).status.kind, Kind::Ok);
}

TEST_F(DiskImageLibraryOperator, AShareThatFailsItsFirstSyncStaysAndItsIdIsNamedInReadableTexts) {
  // Passwords that the texts hold by chance, in the share's path, its user and the words.
  const char* const passwords[] = {"1", "p", "user", "a much longer password than any path"};
  int n = 0;
  for (const std::string password : passwords) {
    SCOPED_TRACE(password);
    const std::string path = shares.userPath() + "\\m" + std::to_string(++n);
    const Outcome out = call("add_file_share", "<_2251><_1011>specified path</_1011><_2252>" + path + "</_2252><_2253>" +
                                                   shares.user() + "</_2253><_2254>" + password +
                                                   "</_2254></_2251><_1495>true</_1495>");
    EXPECT_EQ(out.status.code, 10505) << out.text;
    ASSERT_FALSE(out.reports.empty());
    EXPECT_EQ(out.reports.front(), "start: with file share 'specified path' (" + path + ")");
    EXPECT_THAT(out.reports, testing::Contains("progress: Adding file share 'specified path'"));
    EXPECT_THAT(out.text, Not(HasSubstr("***"))) << "nothing here stands as a credential";
    // The share stays registered, and the text names it.
    KXBFileShareIDList ids;
    ASSERT_EQ(library.listFileShares(&ids), 0);
    ASSERT_EQ(static_cast<int>(ids.size()), n);
    bool named = false;
    for (const KXBGUID& id : ids)
      if (storedShare(id).path.get() == path) named = out.status.text.find(id.toString()) != std::string::npos;
    EXPECT_TRUE(named) << out.status.text;
  }
}

// A change whose synchronisation fails stays stored, like an addition: the client learns
// the failure (10505) and mends the share with another set_file_share.
TEST_F(DiskImageLibraryOperator, AChangeWhoseSyncFailsStaysStored) {
  KXBGUID id;
  ASSERT_EQ(library.addFileShare(&id, shareRecord(shares.userPath(), 0x4, shares.user(), shares.password()), false), 0)
      << getErrorMessage();
  const Outcome out = call("set_file_share", "<_2251><_1010>" + id.toString() +
                                                 "</_1010><_2254>not the password</_2254></_2251><_1495>true</_1495>");
  EXPECT_EQ(out.status.code, 10505) << out.text;
  EXPECT_EQ(storedShare(id).password.get(), "not the password");
}

}  // namespace
}  // namespace KXB
