// The share registry on a real database: what addFileShare stores and refuses, what
// setFileShare writes, deletions that are all or nothing, and the library's exports.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBLibFunctionality.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBDiskImageLibraryTest.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestSampleManager.h"
#include "kxb/RdbmsGuid.h"
#include "schema/diskimages/DiskImage.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASVStr.h"

// Builds share records in memory, writes them through addFileShare or setFileShare and reads the
// row back with storedShare, so the assertions judge what the database holds, not what was passed
// in. States the library refuses to create are written by a transaction of the test's own,
// committed before the library is asked again. The return code is the verdict: 0 for done, 10503
// for refused input, 10502 for an unknown ID, 10500 when the sample manager fails after a
// deletion. The last test leaves the fixture aside and works on the process-wide multiplexer,
// where the order of calls matters.
extern "C" int initKXBDiskImageLibraryLocal();
extern "C" int finiKXBDiskImageLibraryLocal();

namespace KXB {
namespace {

// User, password and text stay unspecified, so a test that needs them sets them on the result. The
// default 0x4 lacks bit 8 and so keeps a share clear of the rule that allows one template storage.
KXBFileShare share(const std::string& name, const std::string& path, int flags = 0x4) {
  KXBFileShare s;
  s.name = name;
  s.path = path;
  s.flags = flags;
  return s;
}

using RegistryTest = KXBDiskImageLibraryTest;

TEST_F(RegistryTest, AddStoresANewUnavailableShareWithCredentialsOnlyAsAPair) {
  KXBFileShare both = share("both", "//srv/share/dir/");
  both.user = "alice";
  both.password = "pw";
  both.text = "free text";
  // The path goes in as //srv/share/dir/ and must come back with backslashes and no trailing
  // separator: normalisation happens before the row is written.
  const KXBFileShare stored = storedShare(addShare(both));
  EXPECT_EQ(stored.path.get(), "\\\\srv\\share\\dir");
  EXPECT_EQ(stored.user.get(), "alice");
  EXPECT_EQ(stored.password.get(), "pw");
  EXPECT_EQ(stored.text.get(), "free text");
  EXPECT_EQ(stored.status.get(), FileShareUnavailable);
  EXPECT_FALSE(stored.time.isSpecified());
  EXPECT_FALSE(stored.size.isSpecified());

  KXBFileShare passwordOnly = share("p", "\\\\srv\\other");
  // A password without a user is accepted but dropped: the share becomes a guest share whose user
  // and password are both specified and empty, not unspecified.
  passwordOnly.password = "lonely";
  const KXBFileShare guest = storedShare(addShare(passwordOnly));
  EXPECT_TRUE(guest.user.isSpecified());
  EXPECT_EQ(guest.user.get(), "");
  EXPECT_EQ(guest.password.get(), "");

  // A user with an empty or missing password is refused, not turned into a guest.
  KXBFileShare emptyPassword = share("e", "\\\\srv\\third");
  // Specified but empty here, never specified in noPassword below: both count as missing. No
  // stored share has the path \\srv\third, so the 10503 can't come from the duplicate check, which
  // returns the same code.
  emptyPassword.user = "bob";
  emptyPassword.password = std::string();
  KXBFileShare noPassword = share("n", "\\\\srv\\third");
  noPassword.user = "bob";
  for (const KXBFileShare& refused : {emptyPassword, noPassword}) {
    KXBGUID id;
    EXPECT_EQ(library.addFileShare(&id, refused, false), 10503);
    EXPECT_FALSE(id.isValid());
  }
  KXBFileShareIDList ids;
  ASSERT_EQ(library.listFileShares(&ids), 0);
  // The two accepted shares; neither refusal left a row behind.
  EXPECT_EQ(ids.size(), 2u);
}

TEST_F(RegistryTest, DuplicatesAreFoundAfterNormalisationAndOnlyWithEqualFlags) {
  addShare(share("a", "\\\\srv\\share\\dir", 0x4));
  KXBGUID id;
  // The doubled and the trailing slash both vanish in normalisation, which leaves \\srv\share\dir
  // with 0x4, the pair already stored.
  EXPECT_EQ(library.addFileShare(&id, share("b", "//srv/share//dir/", 0x4), false), 10503);
  EXPECT_STREQ(getErrorMessage(), "Share with specified path is already exist");
  EXPECT_EQ(library.addFileShare(&id, share("c", "//srv/share/dir", 0x8), false), 0) << "other flags";
  KXBFileShare noFlags = share("d", "\\\\srv\\share\\dir");
  // share() has set 0x4, so a default-constructed property is assigned to make the flags
  // unspecified again.
  noFlags.flags = KXBOptionalProperty<int>();
  EXPECT_EQ(library.addFileShare(&id, noFlags, false), 0) << "unspecified flags differ from 0x4";
}

TEST_F(RegistryTest, SetMovesNoShareOntoAnothersPathAndFlags) {
  const KXBGUID first = addShare(share("a", "\\\\srv\\one", 0x4));
  const KXBGUID second = addShare(share("b", "\\\\srv\\two", 0x4));
  // The change carries no flags, so the clash is found only if the new path is paired with the
  // stored 0x4.
  KXBFileShare move;
  move.id = second;
  move.path = "//srv/one/";
  EXPECT_EQ(library.setFileShare(move, false), 10503);
  EXPECT_STREQ(getErrorMessage(), "Share with specified path is already exist");
  EXPECT_EQ(storedShare(second).path.get(), "\\\\srv\\two");
  // The path set above is still in move, so this call changes path and flags together; \\srv\one
  // with 0x8 is a free pair.
  move.flags = 0x8;
  EXPECT_EQ(library.setFileShare(move, false), 0) << "the same path with other flags: " << getErrorMessage();
  EXPECT_EQ(storedShare(second).path.get(), storedShare(first).path.get());
}

// Shares stored twice before the key on path and flags existed are all kept; the later
// ones stay out of the key until their path or flags change.
TEST_F(RegistryTest, SharesStoredTwiceBeforeTheKeyAreKeptAndJudgedOnTheirNextMove) {
  const KXBGUID kept = addShare(share("kept", "\\\\srv\\twice", 0x4));
  const KXBGUID later = addShare(share("later", "\\\\srv\\elsewhere", 0x4));
  {
    // As the key's migration leaves a share that was stored twice.
    KXBRdbmsTran tran;
    const ASVStr path("\\\\srv\\twice");
    const ASGuid id(guidToRDBMSGuid(later));
    // The mark and the path change in one statement, so the row never holds the taken path without
    // the mark that keeps it out of the key.
    tran->Execute("UPDATE FileShare SET registered_twice = 1, path = ? WHERE id = ?", {path, id});
    tran.commit();
  }
  EXPECT_EQ(storedShare(later).path.get(), storedShare(kept).path.get());
  KXBFileShare rename;
  rename.id = later;
  rename.name = "renamed";
  EXPECT_EQ(library.setFileShare(rename, false), 0) << "a change of other fields leaves it be";
  KXBFileShare move;
  move.id = later;
  // Normalised, this is the path the row already has. Specifying it is still enough to bring the
  // row under the key, where it clashes with kept.
  move.path = "\\\\srv\\twice\\";
  EXPECT_EQ(library.setFileShare(move, false), 10503) << "a change of its path comes under the key";
  move.path = "\\\\srv\\away";
  EXPECT_EQ(library.setFileShare(move, false), 0) << getErrorMessage();
  // The successful move away ended the exemption for good: going back is judged like any other
  // share's move.
  move.path = "\\\\srv\\twice";
  EXPECT_EQ(library.setFileShare(move, false), 10503);
}

TEST_F(RegistryTest, PathsThatSmbclientCouldMisreadAreRefused) {
  // In turn: no leading \\, no share name, a host that starts with '-' and would read as an
  // option, then a quote and a semicolon, which would break a smbclient command string.
  for (const std::string path : {"-U\\srv\\share", "\\\\srv", "\\\\-o\\share", "\\\\srv\\sh\"are", "\\\\srv\\sh;are"}) {
    KXBGUID id;
    EXPECT_EQ(library.addFileShare(&id, share("x", path), false), 10503) << path;
  }
  const KXBGUID id = addShare(share("ok", "\\\\srv\\share"));
  KXBFileShare change;
  change.id = id;
  // A blank in the share name is refused too, and a change of path is checked as strictly as an
  // addition.
  change.path = "\\\\srv\\bad share";
  EXPECT_EQ(library.setFileShare(change, false), 10503);
  EXPECT_EQ(storedShare(id).path.get(), "\\\\srv\\share");
}

TEST_F(RegistryTest, SetWritesTheSpecifiedFieldsOnly) {
  KXBFileShare original = share("old name", "\\\\srv\\share");
  original.user = "u";
  original.password = "p";
  const KXBGUID id = addShare(original);

  // Everything but the ID and the name is unspecified. If unspecified fields were written as well,
  // this rename would wipe the path and the credentials.
  KXBFileShare rename;
  rename.id = id;
  rename.name = "new name";
  ASSERT_EQ(library.setFileShare(rename, false), 0);
  KXBFileShare stored = storedShare(id);
  EXPECT_EQ(stored.name.get(), "new name");
  EXPECT_EQ(stored.path.get(), "\\\\srv\\share");
  EXPECT_EQ(stored.user.get(), "u");
  EXPECT_EQ(stored.password.get(), "p");
  EXPECT_EQ(stored.flags.get(), 0x4);

  KXBFileShare move;
  move.id = id;
  move.path = "//srv/share/sub/";
  ASSERT_EQ(library.setFileShare(move, false), 0);
  EXPECT_EQ(storedShare(id).path.get(), "\\\\srv\\share\\sub");

  KXBFileShare sync;
  sync.id = id;
  sync.status = static_cast<int>(FileShareSynchronizing);
  EXPECT_EQ(library.setFileShare(sync, false), 10503) << "only a synchronisation holds status 2";
  EXPECT_EQ(storedShare(id).status.get(), FileShareUnavailable);

  // A change without an ID is bad input (10503), while a well-formed ID that matches no row is
  // reported as not found (10502).
  KXBFileShare noId;
  noId.name = "x";
  EXPECT_EQ(library.setFileShare(noId, false), 10503);
  KXBFileShare unknown;
  unknown.id = KXBGUID(7, 7);
  unknown.name = "x";
  EXPECT_EQ(library.setFileShare(unknown, false), 10502);
  KXBFileShare out;
  EXPECT_EQ(library.getFileShare(&out, KXBGUID(7, 7)), 10502);
  EXPECT_STREQ(getErrorMessage(), "Can't find file share with specified ID");
}

TEST_F(RegistryTest, ListingAddsToWhatTheSetHeld) {
  const KXBGUID a = addShare(share("a", "\\\\srv\\a"));
  // The ID put in beforehand belongs to no share, so its survival shows that listing inserts
  // without clearing. A caller who wants the registered shares alone must pass an empty set.
  KXBFileShareIDList ids{KXBGUID(1, 2)};
  ASSERT_EQ(library.listFileShares(&ids), 0);
  EXPECT_EQ(ids, (KXBFileShareIDList{KXBGUID(1, 2), a}));
}

TEST_F(RegistryTest, DeletionIsAllOrNothingAndTakesTheImagesWithIt) {
  const KXBGUID a = addShare(share("a", "\\\\srv\\a"));
  const KXBGUID b = addShare(share("b", "\\\\srv\\b"));
  {
    KXBRdbmsTran tran;
    DiskImage image;
    image.id = guidToRDBMSGuid(KXBGUID(9, 9));
    image.fileShareId = guidToRDBMSGuid(a);
    image.relativePath = "x.iso";
    tran->Insert(image);
    tran.commit();
  }
  // One unknown ID among two known ones: whatever the order of work, a and b must both survive, so
  // anything already deleted has to be rolled back.
  EXPECT_EQ(library.delFileShares({a, KXBGUID(5, 5), b}), 10502);
  EXPECT_STREQ(getErrorMessage(), "Can't find ID");
  KXBFileShareIDList ids;
  ASSERT_EQ(library.listFileShares(&ids), 0);
  EXPECT_EQ(ids, (KXBFileShareIDList{a, b}));
  // An empty set is a success that deletes nothing.
  EXPECT_EQ(library.delFileShares({}), 0);

  ASSERT_EQ(library.delFileShares({a}), 0);
  KXBDiskImageIDList images;
  ASSERT_EQ(library.listDiskImages(&images, {}), 0);
  // The row inserted above was the only image, so an empty list proves it went with its share.
  EXPECT_TRUE(images.empty());
}

TEST_F(RegistryTest, DeletingTheTemplateStorageTellsTheSampleManager) {
  KXBTestSampleManager sampleManager;
  const KXBGUID plain = addShare(share("plain", "\\\\srv\\a", 0x4));
  const KXBGUID storage = addShare(share("storage", "\\\\srv\\b", 0x8));
  // Flags 0x4 lack bit 8, so this deletion must not reach the sample manager.
  ASSERT_EQ(library.delFileShares({plain}), 0);
  EXPECT_EQ(sampleManager.syncCalls(), 0);
  sampleManager.setSyncResult(-1);
  // The sample manager is told after the commit, so its failure can't bring the share back. A
  // caller who gets 10500 must not take it to mean that the share still exists.
  EXPECT_EQ(library.delFileShares({storage}), 10500);
  EXPECT_EQ(sampleManager.syncCalls(), 1);
  KXBFileShareIDList ids;
  ASSERT_EQ(library.listFileShares(&ids), 0);
  EXPECT_TRUE(ids.empty()) << "the deletion stays committed";
}

// One share is the Library Template Storage: a second one, added or made so, is refused with
// the registered storage named, and the storage stays where it was; unregistering it frees
// the place.
TEST_F(RegistryTest, ASecondTemplateStorageIsRefusedUntilTheFirstIsUnregistered) {
  // Deleting the storage near the end calls the sample manager; without a working one that
  // deletion would not return 0.
  KXBTestSampleManager sampleManager;
  const KXBGUID storage = addShare(share("templates", "\\\\srv\\templates", 0x8));
  const KXBGUID images = addShare(share("images", "\\\\srv\\images", 0x4));
  // Calls the library directly because addShare would fail the test on the refusals expected here.
  const auto added = [&](const KXBFileShare& s) {
    KXBGUID id;
    return library.addFileShare(&id, s, false);
  };
  // Sends the flags alone, so name and path stay as stored; the flags needn't contain bit 8.
  const auto asStorage = [&](const KXBGUID& id, int flags) {
    KXBFileShare change;
    change.id = id;
    change.flags = flags;
    return change;
  };
  const struct Case {
    const char* what;
    std::function<int()> write;
    int code;
  } cases[] = {
      {"an addition with bit 8", [&] { return added(share("b", "\\\\srv\\b", 0x8)); }, 10503},
      {"an addition with bit 8 among others", [&] { return added(share("c", "\\\\srv\\c", 0xF)); }, 10503},
      {"an addition of the storage's path as images", [&] { return added(share("d", "\\\\srv\\templates", 0x4)); }, 0},
      {"bit 8 set on another share", [&] { return library.setFileShare(asStorage(images, 0xC), false); }, 10503},
      {"other bits set on the storage", [&] { return library.setFileShare(asStorage(storage, 0xA), false); }, 0},
  };
  // The cases run in order on one database. Bit 8 alone decides: 0xF and 0xC contain it and are
  // refused on other shares, while 0xA (8 + 2) is accepted on the storage because it already holds
  // the place.
  for (const Case& c : cases) {
    EXPECT_EQ(c.write(), c.code) << c.what << ": " << getErrorMessage();
    if (c.code == 0) continue;
    EXPECT_NE(std::string(getErrorMessage()).find("'templates' (\\\\srv\\templates, ID " + storage.toString() + ")"),
              std::string::npos)
        << c.what << ": " << getErrorMessage();
  }
  EXPECT_EQ(storedShare(images).flags.get(), 0x4);
  KXBFileShareIDList ids;
  ASSERT_EQ(library.listFileShares(&ids), 0);
  int storages = 0;
  // Adds 1 for each share with bit 8. Three shares are left: the storage with 0xA, and images and
  // d with 0x4, which gives 1.
  for (const KXBGUID& id : ids) storages += (storedShare(id).flags.get() & 0x8) != 0;
  EXPECT_EQ(storages, 1);

  ASSERT_EQ(library.delFileShares({storage}), 0);
  // The same change that returned 10503 in the table now succeeds, since no other share holds bit
  // 8.
  EXPECT_EQ(library.setFileShare(asStorage(images, 0xC), false), 0) << getErrorMessage();
}

// Storage shares stored before the key on the storage are all kept; one that loses bit 8
// comes under the key, and setting the bit again is judged like any other.
TEST_F(RegistryTest, StorageSharesStoredBeforeTheKeyAreKeptAndJudgedOnceTheyLoseTheBit) {
  KXBTestSampleManager sampleManager;
  const KXBGUID first = addShare(share("first", "\\\\srv\\first", 0x8));
  // Added with 0x4 because the library would refuse a second share with bit 8; the update below
  // then sets the bit together with the mark that exempts the row.
  const KXBGUID later = addShare(share("later", "\\\\srv\\later", 0x4));
  {
    // As the key's migration leaves a second storage.
    KXBRdbmsTran tran;
    const ASGuid id(guidToRDBMSGuid(later));
    tran->Execute("UPDATE FileShare SET storage_twice = 1, flags = 8 WHERE id = ?", {id});
    tran.commit();
  }
  KXBFileShare change;
  change.id = later;
  // 0xC is 8 + 4: the storage bit stays, so the row keeps its exemption although its flags change.
  change.flags = 0xC;
  EXPECT_EQ(library.setFileShare(change, false), 0) << "it keeps bit 8: " << getErrorMessage();
  change.flags = 0x4;
  EXPECT_EQ(library.setFileShare(change, false), 0) << getErrorMessage();
  // Dropping to 0x4 ended the exemption, and first still holds the storage, so the bit can't be
  // taken back.
  change.flags = 0x8;
  EXPECT_EQ(library.setFileShare(change, false), 10503);
  EXPECT_EQ(storedShare(later).flags.get(), 0x4);
  EXPECT_EQ(storedShare(first).flags.get(), 0x8);
}

// The library stays loaded for the whole program: one test walks the whole sequence.
TEST(DiskImageLibraryExports, InitOnceFiniAndNoSecondRegistration) {
  auto& multiplexer = KXBFunctionality<KXBLibFunctionality>::kit().getDiskImageLibraryMultiplexer();
  EXPECT_EQ(initKXBDiskImageLibraryLocal(), 0);
  // A repeated init reports success but must not register a second factory, hence the count of 1
  // below.
  EXPECT_EQ(initKXBDiskImageLibraryLocal(), 0);
  EXPECT_EQ(multiplexer.localFactoryCount(), 1u);
  boost::shared_ptr<KXBDiskImageLibrary> local = multiplexer.createLocal("", KXBAccessProviderSP());
  // Asserted, not merely expected, because the next line dereferences the same cast.
  ASSERT_NE(dynamic_cast<KXBDiskImageLibraryLocal*>(local.get()), nullptr);
  EXPECT_EQ(dynamic_cast<KXBDiskImageLibraryLocal*>(local.get())->syncTimeout(), 240);
  // Releases the object before the library that made it is shut down.
  local.reset();
  EXPECT_EQ(finiKXBDiskImageLibraryLocal(), 0);
  // Init after fini returns 0 yet registers nothing, so the local factory can't be had again in
  // this process. That is why these steps can't be split into tests that run in any order.
  EXPECT_EQ(initKXBDiskImageLibraryLocal(), 0);
  EXPECT_EQ(multiplexer.findLocalFactory(""), nullptr);
}

}  // namespace
}  // namespace KXB
