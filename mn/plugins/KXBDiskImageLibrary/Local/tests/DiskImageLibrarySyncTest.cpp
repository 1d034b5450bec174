// The status probe and the synchronisation of shares, on a real database against the run's
// smbd: the lease, the probe's outcomes, the reconciliation of image rows, and what a scan
// leaves alone. The clock is set by the tests, so lease ages are exact.
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kxb/Clock.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBRequestSyncHandlerPrototype.h"
#include "kxb/KXBDiskImageLibraryTest.h"
#include "kxb/KXBTestSampleManager.h"
#include "kxb/KXBTestShares.h"
#include "kxb/RdbmsGuid.h"
#include "schema/diskimages/DiskImage.h"
#include "schema/diskimages/FileShare.h"
#include "sqbind/AException.h"
#include "sqbind/ASCursor.h"

namespace KXB {
namespace {

namespace fs = std::filesystem;

constexpr long kNow = 1800000000;

// Runs a step of the test at a progress text of the synchronisation.
class ProgressHook : public KXBRequestSyncHandlerPrototype {
 public:
  std::vector<std::string> texts;
  std::map<std::string, std::function<void()>> at;  // by the text's beginning

 protected:
  void onProgress(const KXBRequestProgressData& progress) override {
    texts.push_back(progress.text);
    for (auto& [prefix, step] : at)
      if (progress.text.starts_with(prefix) && step) std::exchange(step, nullptr)();
  }
};

class SyncTest : public KXBDiskImageLibraryTest {
 protected:
  SyncTest() {
    Clock::setOverride(Clock::clock::from_time_t(kNow));
    library.setShareClientSettings(shares.clientSettings());
  }
  ~SyncTest() override { Clock::clearOverride(); }

  KXBGUID add(const std::string& path, int flags, const std::string& user = "", const std::string& password = "") {
    KXBFileShare s = shareRecord(path, flags, user, password);
    s.name = "share " + std::to_string(++added);
    return addShare(s);
  }
  KXBFileShare get(const KXBGUID& id) { return storedShare(id); }
  // Puts a share into a synchronisation that began age seconds ago.
  static void lease(const KXBGUID& id, long age) { holdLease(id, static_cast<std::time_t>(kNow - age)); }
  static void image(const KXBGUID& share, const std::string& relative, bool enabled, const std::string& text) {
    insertImage(share, relative, "old full path", enabled, text);
  }
  std::map<std::string, KXBDiskImage> images(const KXBGUID& share) {
    KXBDiskImageIDList ids;
    EXPECT_EQ(library.listDiskImages(&ids, {share}), 0) << getErrorMessage();
    std::map<std::string, KXBDiskImage> byPath;
    for (const KXBGUID& id : ids) {
      KXBDiskImage i;
      EXPECT_EQ(library.getDiskImage(&i, id), 0);
      byPath[i.relativePath.get()] = i;
    }
    return byPath;
  }

  KXBTestShares shares;
  KXBTestSampleManager sampleManager;
  int added = 0;
};

TEST_F(SyncTest, AShareUnderARunningSynchronisationIsLeftAloneForTheLease) {
  const KXBGUID id = add(shares.guestPath(), 0x4);
  struct Case {
    long age;
    bool leased;
  };
  for (const Case c : {Case{100, true}, Case{239, true}, Case{240, false}, Case{300, false}}) {
    lease(id, c.age);
    FileShareStatus status = FileShareNotWritable;
    ASSERT_EQ(library.updateFileShareStatus(id, &status), 0) << getErrorMessage();
    const KXBFileShare stored = get(id);
    if (c.leased) {
      EXPECT_EQ(status, FileShareSynchronizing) << c.age;
      EXPECT_EQ(stored.status.get(), FileShareSynchronizing) << c.age;
      EXPECT_EQ(stored.time.get(), kNow - c.age) << "nothing is written";
      bool accessible = true;
      ASSERT_EQ(library.isFileShareAccessible(&accessible, id), 0);
      EXPECT_FALSE(accessible);
      EXPECT_EQ(library.syncFileShare(id), 10505);
      EXPECT_STREQ(getErrorMessage(), "Can't synchronize file share: file share is synchronizing");
    } else {
      EXPECT_EQ(status, FileShareOnline) << c.age;
      EXPECT_EQ(stored.status.get(), FileShareOnline) << c.age;
    }
  }
  // A longer lease holds longer.
  lease(id, 300);
  FileShareStatus status = FileShareOnline;
  ASSERT_EQ(library.setSyncTimeout(600).updateFileShareStatus(id, &status), 0);
  EXPECT_EQ(status, FileShareSynchronizing);

  // Status 2 without a time is no lease.
  {
    KXBRdbmsTran tran;
    FileShare row;
    row.id = guidToRDBMSGuid(id);
    row.status = 2;
    row.time.SetNull();
    tran->Update(row);
    tran.commit();
  }
  ASSERT_EQ(library.updateFileShareStatus(id, &status), 0);
  EXPECT_EQ(status, FileShareOnline);
}

TEST_F(SyncTest, ALeaseTakenWhileAProbeRunsIsNeverOverwritten) {
  shares.put(shares.guestPath(), "", "", "a.iso", "a");
  // The template storage's probe calls the sample manager after connecting and before it
  // stores the status: there another synchronisation takes the lease.
  const KXBGUID id = add(shares.guestPath(), 0x4 | 0x8);
  sampleManager.setStatusHook([&] { lease(id, 0); });

  FileShareStatus status = FileShareOnline;
  ASSERT_EQ(library.updateFileShareStatus(id, &status), 0) << getErrorMessage();
  EXPECT_EQ(status, FileShareSynchronizing) << "the probe reports the lease it met";
  EXPECT_EQ(get(id).status.get(), FileShareSynchronizing);
  EXPECT_EQ(get(id).time.get(), kNow);

  lease(id, 300);  // run out: the next probe sees a free share, and meets a new lease again
  EXPECT_EQ(library.syncFileShare(id), 10505);
  EXPECT_STREQ(getErrorMessage(), "Can't synchronize file share: file share is synchronizing");
  EXPECT_EQ(get(id).status.get(), FileShareSynchronizing) << "the other synchronisation keeps its lease";
  EXPECT_EQ(get(id).time.get(), kNow);
  EXPECT_TRUE(images(id).empty()) << "the refused synchronisation did not scan";
}

TEST_F(SyncTest, OfTwoSynchronisationsStartedTogetherOneScansAndTheOtherIsRefused) {
  shares.put(shares.guestPath(), "", "", "a.iso", "a");
  shares.put(shares.guestPath(), "", "", "sub\\b.dmg", "bb");
  const KXBGUID id = add(shares.guestPath(), 0x4);

  struct Run {
    int rc = -1;
    std::string text;
    bool scanned = false;
  };
  Run runs[2];
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  std::barrier start(2);
  auto synchronise = [&](Run& run) {
    KXBDiskImageLibraryLocal own{KXBAccessProviderSP()};
    own.setShareClientSettings(shares.clientSettings());
    boost::intrusive_ptr<ProgressHook> hook(new ProgressHook);
    // The one that holds the lease scans only once the other has answered, so the other
    // cannot have come too late to meet it.
    hook->at["Synchronizing file share"] = [&] {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return finished == 1; });
    };
    hook->at["Adding found disk images"] = [&] { run.scanned = true; };
    own.getContextLocal()->handler = hook;
    start.arrive_and_wait();
    run.rc = own.syncFileShare(id);
    run.text = getErrorMessage();
    std::lock_guard lock(mutex);
    ++finished;
    changed.notify_all();
  };
  std::thread first(synchronise, std::ref(runs[0]));
  std::thread second(synchronise, std::ref(runs[1]));
  first.join();
  second.join();

  EXPECT_NE(runs[0].scanned, runs[1].scanned) << "exactly one scans";
  const Run& winner = runs[0].scanned ? runs[0] : runs[1];
  const Run& loser = runs[0].scanned ? runs[1] : runs[0];
  EXPECT_EQ(winner.rc, 0) << winner.text;
  EXPECT_EQ(loser.rc, 10505);
  EXPECT_EQ(loser.text, "Can't synchronize file share: file share is synchronizing");
  const auto found = images(id);
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(found.count("a.iso") + found.count("sub\\b.dmg"), 2u);
  KXBDiskImageIDList ids;
  ASSERT_EQ(library.listDiskImages(&ids, {id}), 0);
  EXPECT_EQ(ids.size(), 2u) << "one row per image";
  EXPECT_EQ(get(id).status.get(), FileShareOnline) << "the winner restored the probed status";
}

TEST_F(SyncTest, AShareHoldsOneRowPerPathAndAScanMeetingOneAddedMeanwhileGoesOn) {
  const KXBGUID id = add(shares.guestPath(), 0x4);
  const KXBGUID other = add(shares.userPath(), 0x4);
  image(id, "x.iso", true, "");
  image(other, "x.iso", true, "");  // another share may hold the same path
  EXPECT_THROW(image(id, "x.iso", true, ""), AException);

  // A scan whose lease ran out meets the rows of another scan that added the image after
  // this one read the table (here: in the scan's own transaction, at the same moment).
  shares.put(shares.guestPath(), "", "", "new.iso", "n");
  boost::intrusive_ptr<ProgressHook> hook(new ProgressHook);
  KXBGUID meanwhile;
  hook->at["Adding found disk images"] = [&] { meanwhile = insertImage(id, "new.iso", "by the other scan"); };
  library.getContextLocal()->handler = hook;
  ASSERT_EQ(library.syncFileShare(id), 0) << getErrorMessage();
  KXBDiskImageIDList ids;
  ASSERT_EQ(library.listDiskImages(&ids, {id}), 0);
  EXPECT_EQ(ids, KXBDiskImageIDList{meanwhile}) << "x.iso is gone from the share; new.iso has one row";
  EXPECT_EQ(get(id).size.get(), 1) << "the scan ended as usual";
}

TEST_F(SyncTest, TheProbeConnectsAndWritesItsFileOnlyWhenAskedToCheckWriting) {
  const std::string probeFile = shares.guestFolderOnDisk() + "/kem.info";
  struct Case {
    std::string path, user, password;
    int flags;
    FileShareStatus status;
    bool probeFileWritten;
  };
  const Case cases[] = {
      {shares.guestPath(), "", "", 0x4, FileShareOnline, false},
      {shares.guestPath(), "", "", 0x2, FileShareOnline, true},
      {KXBTestShares::readOnlyPath(), "", "", 0x2, FileShareNotWritable, false},
      {KXBTestShares::readOnlyPath(), "", "", 0x4, FileShareOnline, false},
      {shares.userPath(), shares.user(), shares.password(), 0x2, FileShareOnline, false},
      {shares.userPath(), shares.user(), "wrong", 0x0, FileShareUnavailable, false},
      {"\\\\127.0.0.1\\nosuchshare", "", "", 0x0, FileShareUnavailable, false},
  };
  for (const Case& c : cases) {
    fs::remove(probeFile);
    const KXBGUID id = add(c.path, c.flags, c.user, c.password);
    FileShareStatus status = FileShareSynchronizing;
    ASSERT_EQ(library.updateFileShareStatus(id, &status), 0) << c.path;
    EXPECT_EQ(status, c.status) << c.path << " flags " << c.flags;
    EXPECT_EQ(get(id).status.get(), c.status) << c.path;
    EXPECT_EQ(fs::exists(probeFile), c.probeFileWritten) << c.path << " flags " << c.flags;
    if (c.probeFileWritten) {
      std::ifstream in(probeFile);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "writable access share");
    }
    ASSERT_EQ(library.delFileShares({id}), 0);
  }
  EXPECT_EQ(sampleManager.statusCalls(), 0);
  const KXBGUID storage = add(shares.guestPath() + "\\", 0x8);
  ASSERT_EQ(library.updateFileShareStatus(storage, nullptr), 0);
  EXPECT_EQ(sampleManager.statusCalls(), 1) << "the template storage's probe tells the sample manager";
}

TEST_F(SyncTest, TheScanBringsTheImageRowsInStepWithTheShare) {
  shares.put(shares.guestPath(), "", "", "a.iso", "12345");
  shares.put(shares.guestPath(), "", "", "sub\\b.dmg", "123");
  shares.put(shares.guestPath(), "", "", "sub\\notes.txt", "ignored");
  const KXBGUID id = add(shares.guestPath(), 0x4);
  image(id, "a.iso", false, "kept text");
  image(id, "old.iso", true, "");

  boost::intrusive_ptr<ProgressHook> hook(new ProgressHook);
  library.getContextLocal()->handler = hook;
  ASSERT_EQ(library.syncFileShare(id), 0) << getErrorMessage();

  const auto found = images(id);
  ASSERT_EQ(found.size(), 2u);
  const KXBDiskImage& a = found.at("a.iso");
  EXPECT_FALSE(a.enabled.get()) << "a known image keeps its row";
  EXPECT_EQ(a.text.get(), "kept text");
  EXPECT_EQ(a.fullPath.get(), "old full path");
  const KXBDiskImage& b = found.at("sub\\b.dmg");
  EXPECT_EQ(b.name.get(), "b.dmg");
  EXPECT_EQ(b.fullPath.get(), shares.guestPath() + "\\sub\\b.dmg");
  EXPECT_TRUE(b.enabled.get());
  EXPECT_EQ(b.size.get(), 3);
  EXPECT_FALSE(b.text.isSpecified());
  EXPECT_EQ(b.fileShareId.get(), id);

  const KXBFileShare stored = get(id);
  EXPECT_EQ(stored.size.get(), 8);
  EXPECT_EQ(stored.status.get(), FileShareOnline) << "the probed status comes back";
  EXPECT_EQ(stored.time.get(), kNow);
  EXPECT_EQ(hook->texts, (std::vector<std::string>{
                             "Synchronizing file share 'share 1'", "Connecting to share 'share 1'", "Getting file list",
                             "Listing disk images from '" + shares.guestPath() + "' folder...",
                             "Listing disk images from '" + shares.guestPath() + "\\sub' folder...",
                             "Adding found disk images"}));

  // Everything gone from the share: every row goes and the size is 0.
  KXBShareConnection c(shares.clientSettings());
  ASSERT_EQ(c.connect(shares.guestPath(), "", ""), 0);
  ASSERT_EQ(c.remove("a.iso"), 0);
  ASSERT_EQ(c.remove("sub"), 0);
  ASSERT_EQ(library.syncFileShares({id}), 0) << getErrorMessage();
  EXPECT_TRUE(images(id).empty()) << "an empty share lists no images and is no error";
  EXPECT_EQ(get(id).size.get(), 0);
}

TEST_F(SyncTest, AScanRenewsItsLeaseAndWritesBackOnlyWhatItOwns) {
  shares.put(shares.guestPath(), "", "", "x.iso", "x");
  const KXBGUID id = add(shares.guestPath(), 0x4);
  boost::intrusive_ptr<ProgressHook> hook(new ProgressHook);
  KXBFileShare duringScan;
  hook->at["Getting file list"] = [&] {
    // Another client changes the share while the scan runs, and time passes.
    KXBDiskImageLibraryLocal other{KXBAccessProviderSP()};
    KXBFileShare change;
    change.id = id;
    change.name = "renamed meanwhile";
    change.text = "new text";
    ASSERT_EQ(other.setFileShare(change, false), 0) << getErrorMessage();
    Clock::advance(std::chrono::seconds(200));
  };
  hook->at["Listing disk images"] = [&] { duringScan = get(id); };
  library.getContextLocal()->handler = hook;
  ASSERT_EQ(library.syncFileShare(id), 0) << getErrorMessage();

  EXPECT_EQ(duringScan.status.get(), FileShareSynchronizing);
  EXPECT_EQ(duringScan.time.get(), kNow + 200) << "the lease was renewed while the scan ran";
  const KXBFileShare after = get(id);
  EXPECT_EQ(after.name.get(), "renamed meanwhile");
  EXPECT_EQ(after.text.get(), "new text");
  EXPECT_EQ(after.size.get(), 1);
  EXPECT_EQ(after.status.get(), FileShareOnline);
}

TEST_F(SyncTest, ALongWalkThroughFoldersWithoutImagesRenewsTheLeaseToo) {
  shares.put(shares.guestPath(), "", "", "docs\\readme.txt", "no images here");
  const KXBGUID id = add(shares.guestPath(), 0x4);
  boost::intrusive_ptr<ProgressHook> hook(new ProgressHook);
  // More than a quarter of the lease passes before the first folder is listed.
  hook->at["Getting file list"] = [] { Clock::advance(std::chrono::seconds(61)); };
  library.getContextLocal()->handler = hook;
  ASSERT_EQ(library.syncFileShare(id), 0) << getErrorMessage();
  EXPECT_EQ(get(id).time.get(), kNow + 61);
}

TEST_F(SyncTest, SharesThatRefuseSynchronisationAndTheTemplateStorage) {
  // Unreachable: refused with the connection's text; images untouched.
  const KXBGUID bad = add(shares.userPath(), 0x4, shares.user(), "wrong");
  image(bad, "keep.iso", true, "");
  EXPECT_EQ(library.syncFileShare(bad), 10505);
  const std::string text = getErrorMessage();
  EXPECT_TRUE(text.starts_with("Can't synchronize file share: file share is unavailable: Can't connect to share: "))
      << text;
  EXPECT_EQ(text.find("wrong"), std::string::npos) << "no password in the text";
  EXPECT_EQ(get(bad).status.get(), FileShareUnavailable);
  EXPECT_EQ(images(bad).size(), 1u);

  // Not writable still synchronises and keeps its status 3.
  const KXBGUID ro = add(KXBTestShares::readOnlyPath(), 0x2 | 0x4);
  ASSERT_EQ(library.syncFileShare(ro), 0) << getErrorMessage();
  EXPECT_EQ(get(ro).status.get(), FileShareNotWritable);

  // The template storage asks the sample manager first; its failure is the result, and
  // the share's status is restored all the same.
  const KXBGUID storage = add(shares.guestPath(), 0x8);
  sampleManager.setSyncResult(7);
  EXPECT_EQ(library.syncFileShare(storage), 10500);
  EXPECT_EQ(sampleManager.syncCalls(), 1);
  EXPECT_EQ(get(storage).status.get(), FileShareOnline);
  sampleManager.setSyncResult(0);
  ASSERT_EQ(library.syncFileShare(storage), 0);
  EXPECT_EQ(sampleManager.syncCalls(), 2);
}

TEST_F(SyncTest, CheckingAllSharesGoesOnPastAFailingOne) {
  const KXBGUID good = add(shares.guestPath(), 0x4);
  {
    // A share whose path was lost cannot be probed.
    KXBRdbmsTran tran;
    FileShare row;
    row.id = guidToRDBMSGuid(KXBGUID(0, 1));  // sorts before every generated id
    row.status = 0;
    tran->Insert(row);
    tran.commit();
  }
  EXPECT_EQ(library.checkFileShares(), 10503);
  EXPECT_STREQ(getErrorMessage(), "path of file share should be specified");
  EXPECT_EQ(get(good).status.get(), FileShareOnline) << "the share after the failing one was probed";

  // syncFileShares of every share stops at the first failure.
  EXPECT_EQ(library.syncFileShares({}), 10503);
  KXBDiskImageLibraryLocal fresh{KXBAccessProviderSP()};
  fresh.setShareClientSettings(shares.clientSettings());
  EXPECT_EQ(fresh.checkFileShares(), 10503);
}

}  // namespace
}  // namespace KXB
