// The Library Template Storage on the run's smbd: what add, set and del do on the share
// and how a failure keeps the share and the database alike; the synchronisation from the
// storage's files; the status rows; and the storage's credentials, which stay out of the
// files, out of listed samples and away from images elsewhere.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "LibraryTemplateStorage.h"
#include "SampleStoreTest.h"
#include "TemplateStorageLayout.h"
#include "kxb/KXBTestShares.h"

namespace KXB::sample_test {
namespace {

namespace Layout = TemplateStorageLayout;

class LibraryTemplateStorageTest : public SampleStoreTest {
 protected:
  LibraryTemplateStorageTest() { samples.setShareClientSettings(shares.clientSettings()); }

  // This test's folder in the user share, registered as the storage.
  void useStorage(int status = FileShareOnline) {
    storagePath = shares.userPath();
    addStorage(storagePath, shares.user(), shares.password(), status);
  }
  KXBShareConnection& share() {
    if (m_share.sharePath().empty()) {
      EXPECT_EQ(m_share.connect(storagePath, shares.user(), shares.password()), 0) << getErrorMessage();
    }
    return m_share;
  }
  bool exists(const std::string& name) {
    bool there = false;
    return share().checkExistence(&there, name) == 0 && there;
  }
  std::string file(const std::string& relative) {
    std::string text;
    EXPECT_EQ(share().getFile(relative, text), 0) << relative << ": " << getErrorMessage();
    return text;
  }
  void put(const std::string& relative, const std::string& content) {
    shares.put(storagePath, shares.user(), shares.password(), relative, content);
  }
  void putSample(const std::string& relative, const KXBEnvSample& sample) {
    std::string text;
    ASSERT_EQ(LibraryTemplateStorage::renderSample(sample, text), 0);
    put(relative, text);
  }
  // A storage disk that carries the storage's credentials, as the loaders hand them out.
  KXN::KXNVMDeviceSP diskWithCredentials(const std::string& name) {
    KXN::KXNVMDeviceSP disk = storedDisk(storagePath + "\\" + name);
    disk->shareUser = shares.user();
    disk->sharePassword = shares.password();
    return disk;
  }
  // The configuration files below a folder of the storage, relative to it.
  std::vector<std::string> configsBelow(const std::string& folder) {
    KXBShareConnection below(shares.clientSettings());
    KXBFileInfoList files;
    EXPECT_EQ(below.connect(storagePath + "\\" + folder, shares.user(), shares.password()), 0) << getErrorMessage();
    EXPECT_EQ(below.getFileListRecursive(&files, {Layout::kConfigExtension}, KXBShareConnection::Progress()), 0);
    std::vector<std::string> names;
    for (const auto& [relative, size] : files) names.push_back(relative);
    return names;
  }
  bool holdsPassword(const KXBEnvSample& sample) {
    for (const KXN::KXNVMDeviceSP& d : devicesOf(sample))
      if (d->sharePassword.isSpecified() && d->sharePassword.get() == shares.password()) return true;
    return false;
  }

  KXBTestShares shares;
  std::string storagePath;

 private:
  KXBShareConnection m_share{shares.clientSettings()};
};

TEST_F(LibraryTemplateStorageTest, AddSetAndDelKeepTheShareAndTheDatabaseAlike) {
  useStorage();
  put("Web\\disk.hdd", "12345");
  // An image on another share, readable by anyone: it must not be measured all the same.
  shares.put(shares.guestPath(), "", "", "x.hdd", "1234567890");
  KXBEnvSample web = vmSample("Web", {diskWithCredentials("Web\\disk.hdd"), storedDisk(shares.guestPath() + "\\x.hdd")});
  KXBGUID unused;
  ASSERT_EQ(samples.add(web, &unused, true), 0) << getErrorMessage();

  const std::string config = Layout::configFilePath("Web", web.guid);
  const std::string text = file(config);
  EXPECT_EQ(text.find(shares.password()), std::string::npos) << "the storage's password went into the file";
  KXBEnvSample fromFile;
  ASSERT_EQ(LibraryTemplateStorage::parseSample(text, fromFile), 0);
  EXPECT_EQ(fromFile.guid, web.guid);
  EXPECT_EQ(nameOf(fromFile), "Web");
  EXPECT_FALSE(holdsPassword(stored({web.guid}).at(0))) << "a listed sample carries the storage's password";
  // The image elsewhere is not looked at with the storage's credentials: unavailable.
  EXPECT_EQ(status(web.guid), (std::pair<int, long long>{0, 5}));

  // A new name moves the folder and its images with it.
  KXBEnvSample result;
  ASSERT_EQ(samples.set(web.guid, vmSample("Web2", {storedDisk("\\\\old\\place\\disk.hdd")}), &result, true), 0)
      << getErrorMessage();
  EXPECT_FALSE(exists("Web"));
  EXPECT_EQ(file("Web2\\disk.hdd"), "12345");
  ASSERT_EQ(devicesOf(result).size(), 1u);
  EXPECT_EQ(devicesOf(result)[0]->imagePath.get(), storagePath + "\\Web2\\disk.hdd");
  EXPECT_EQ(status(web.guid), (std::pair<int, long long>{1, 5}));

  // Refused names never reach the share; a refused database write moves the folder back
  // and leaves the old file.
  for (const char* bad : {"a\\b", "..", "", "x*"}) {
    EXPECT_EQ(samples.set(web.guid, vmSample(bad), &result, true), -1) << bad;
    EXPECT_TRUE(exists("Web2")) << bad;
  }
  updaters.withdraw(KXN::KXNEnv::type);
  EXPECT_EQ(samples.set(web.guid, vmSample("Web3"), &result, true), -1);
  updaters.restore(KXN::KXNEnv::type);
  EXPECT_TRUE(exists("Web2"));
  EXPECT_FALSE(exists("Web3"));
  KXBEnvSample kept;
  ASSERT_EQ(LibraryTemplateStorage::parseSample(file(Layout::configFilePath("Web2", web.guid)), kept), 0);
  EXPECT_EQ(nameOf(kept), "Web2");
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Web2"});

  // A name that differs in letter case only is taken: it would be the same folder.
  KXBEnvSample other = vmSample("WEB2");
  ASSERT_EQ(samples.add(other, &unused, true), 0) << getErrorMessage();
  EXPECT_EQ(nameOf(stored({other.guid}).at(0)), "WEB2_2");
  EXPECT_TRUE(exists(Layout::configFilePath("WEB2_2", other.guid)));

  ASSERT_EQ(samples.del({web.guid}), 0) << getErrorMessage();
  EXPECT_FALSE(exists("Web2"));
  EXPECT_TRUE(exists("WEB2_2"));
  EXPECT_EQ(status(web.guid).first, -1);  // the status row went with the template
}

TEST_F(LibraryTemplateStorageTest, DelRemovesFilesOnlyOfTemplatesItRemoved) {
  useStorage();
  KXBGUID unused;
  const KXBEnvSample held = vmSample("Held"), free = vmSample("Free");
  ASSERT_EQ(samples.add(held, &unused, true), 0) << getErrorMessage();
  ASSERT_EQ(samples.add(free, &unused, true), 0) << getErrorMessage();
  {
    // Something else still refers to Held: its object can't go.
    KXBRdbmsTran tran;
    tran->Execute("CREATE TABLE TestHolder (id BINARY(16) NOT NULL, FOREIGN KEY (id) REFERENCES BaseObject (id))");
    ASGuid id(guidToRDBMSGuid(held.guid));
    tran->Execute("INSERT INTO TestHolder (id) VALUES (?)", {id});
    tran.commit();
  }
  EXPECT_EQ(samples.del({}), -1);
  EXPECT_STREQ(getErrorMessage(), "Held ");
  EXPECT_TRUE(exists("Held"));
  EXPECT_FALSE(exists("Free"));
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Held"});
}

TEST_F(LibraryTemplateStorageTest, DelLeavesTheFilesOfAStorageThatIsNotWritable) {
  useStorage(FileShareNotWritable);
  KXBGUID unused;
  const KXBEnvSample vm = vmSample("Stays");
  ASSERT_EQ(samples.add(vm, &unused, true), 0) << getErrorMessage();  // writing needs no online status
  ASSERT_EQ(samples.del({vm.guid}), 0) << getErrorMessage();
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(exists(Layout::configFilePath("Stays", vm.guid)));
}

TEST_F(LibraryTemplateStorageTest, AddUndoesItsFileOnARefusedInsertAndTakesNoFolderOfAnotherTemplate) {
  useStorage();
  KXBGUID unused;
  put("Imgs\\disk.hdd", "12345");
  const KXBEnvSample fresh = vmSample("Fresh"), imgs = vmSample("Imgs");
  updaters.withdraw(KXN::KXNEnv::type);
  EXPECT_EQ(samples.add(fresh, &unused, true), -1);
  EXPECT_EQ(samples.add(imgs, &unused, true), -1);
  updaters.restore(KXN::KXNEnv::type);
  // The folder add made goes with the file; a folder it found stays, without the file.
  EXPECT_FALSE(exists("Fresh"));
  EXPECT_EQ(file("Imgs\\disk.hdd"), "12345");
  EXPECT_TRUE(configsBelow("Imgs").empty());
  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_TRUE(stored().empty()) << "a template the client was told failed came back";

  // A folder holding another template's file, at any depth (left by a del while the
  // storage was not writable, or a file the synchronisation could not read), is taken.
  struct Case {
    const char* leftoverFolder;
    const char* name;
  };
  for (const Case& c : {Case{"Left", "Left"}, Case{"Deep\\sub", "Deep"}}) {
    const KXBEnvSample leftover = vmSample("x"), added = vmSample(c.name);
    putSample(std::string(c.leftoverFolder) + "\\" + leftover.guid.toString() + Layout::kConfigExtension, leftover);
    ASSERT_EQ(samples.add(added, &unused, true), 0) << getErrorMessage();
    const std::string taken = std::string(c.name) + "_2";
    EXPECT_EQ(nameOf(stored({added.guid}).at(0)), taken) << c.name;
    EXPECT_EQ(configsBelow(taken), std::vector<std::string>{added.guid.toString() + Layout::kConfigExtension});
    EXPECT_EQ(configsBelow(c.name).size(), 1u) << c.name;
  }
}

TEST_F(LibraryTemplateStorageTest, ConcurrentAddsOfOneNameGetDistinctNamesAndFolders) {
  useStorage();
  constexpr int kAdds = 4;
  std::vector<KXBEnvSample> added;
  for (int i = 0; i < kAdds; ++i) added.push_back(vmSample("Web"));
  std::vector<int> results(kAdds, -1);
  std::latch start(kAdds);
  std::vector<std::thread> threads;
  for (int i = 0; i < kAdds; ++i)
    threads.emplace_back([&, i] {
      // One object per request, as the operator's workers make them.
      KXBSampleMLocal own{KXBAccessProviderSP()};
      own.setShareClientSettings(shares.clientSettings());
      KXBGUID unused;
      start.arrive_and_wait();
      results[i] = own.add(added[i], &unused, true);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(results, std::vector<int>(kAdds, 0));
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Web", "Web_2", "Web_3", "Web_4"}));
  for (const KXBEnvSample& sample : added)
    EXPECT_EQ(configsBelow(nameOf(stored({sample.guid}).at(0))),
              std::vector<std::string>{sample.guid.toString() + Layout::kConfigExtension});
}

TEST_F(LibraryTemplateStorageTest, SyncMovesOnlyAFolderAtTheRootThatHoldsTheOneFile) {
  useStorage();
  store({containerSample("web"), containerSample("solo")});
  const KXBEnvSample nested = vmSample("Web"), first = vmSample("Pair"), second = vmSample("Pair"),
                     solo = vmSample("Solo");
  putSample("Archive\\Web\\" + nested.guid.toString() + Layout::kConfigExtension, nested);
  putSample(Layout::configFilePath("Pair", first.guid), first);
  putSample(Layout::configFilePath("Pair", second.guid), second);
  putSample(Layout::configFilePath("Solo", solo.guid), solo);

  // An add that fails moves the folder back, with the file as it was.
  updaters.withdraw(KXN::KXNEnv::type);
  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  updaters.restore(KXN::KXNEnv::type);
  EXPECT_FALSE(exists("Solo_2"));
  KXBEnvSample kept;
  ASSERT_EQ(LibraryTemplateStorage::parseSample(file(Layout::configFilePath("Solo", solo.guid)), kept), 0);
  EXPECT_EQ(nameOf(kept), "Solo");

  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Pair", "Pair_2", "Solo_2", "Web_2", "solo", "web"}));
  // The nested folder and the folder of two files stay where they are.
  EXPECT_TRUE(exists("Archive\\Web"));
  EXPECT_FALSE(exists("Web_2"));
  EXPECT_EQ(configsBelow("Pair").size(), 2u);
  EXPECT_FALSE(exists("Pair_2"));
  EXPECT_TRUE(exists(Layout::configFilePath("Solo_2", solo.guid)));
}

TEST_F(LibraryTemplateStorageTest, SyncPassesByANameReservedForACopy) {
  useStorage();
  const KXBEnvSample found = vmSample("Copy");
  putSample("Archive\\Copy\\" + found.guid.toString() + Layout::kConfigExtension, found);
  const KXBSampleMLocal::NameReservation copying = samples.reserveUniqueName("copy", KXBGUID(7, 7));
  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Copy_2"});
}

TEST_F(LibraryTemplateStorageTest, SyncRebuildsMachineTemplatesFromTheFiles) {
  useStorage();
  const KXBEnvSample old = vmSample("Old"), container = containerSample("taken");
  store({old, container});
  KXBGUID node;
  node.generate();
  addObject(node, 1, "node");

  const KXBEnvSample a = vmSample("A", {storedDisk("\\\\somewhere\\else\\a.hdd")}), b = vmSample("B"),
                     taken = vmSample("Taken"), onNode = vmSample("Node");
  KXBEnvSample overNode = onNode;
  overNode.guid = node;
  KXBEnvSample overContainer = vmSample("ct");
  overContainer.guid = container.guid;
  putSample(Layout::configFilePath("A", a.guid), a);
  putSample("deep\\er\\B\\" + b.guid.toString() + ".kem-conf", b);
  put("garbled\\" + onNode.guid.toString() + ".kem-conf", "<not a template");
  putSample(Layout::configFilePath("Node", node), overNode);
  putSample(Layout::configFilePath("Ct", container.guid), overContainer);
  putSample(Layout::configFilePath("Ctr", containerSample("box").guid), containerSample("box"));
  putSample(Layout::configFilePath("Taken", taken.guid), taken);

  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B", "Taken_2", "taken"}));
  EXPECT_EQ(objectType(node), 1);
  EXPECT_EQ(objectType(old.guid), -1);
  EXPECT_EQ(nameOf(stored({container.guid}).at(0)), "taken");
  EXPECT_EQ(devicesOf(stored({a.guid}).at(0))[0]->imagePath.get(), storagePath + "\\A\\a.hdd");
  // The template renamed for its name's sake took its folder along, and its file says so.
  EXPECT_FALSE(exists("Taken"));
  KXBEnvSample renamed;
  ASSERT_EQ(LibraryTemplateStorage::parseSample(file(Layout::configFilePath("Taken_2", taken.guid)), renamed), 0);
  EXPECT_EQ(nameOf(renamed), "Taken_2");

  // A second run finds the same files and ends with the same templates.
  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B", "Taken_2", "taken"}));
}

// Counts the listings of every template it is asked for.
class CountingSamples : public KXBSampleMLocal {
 public:
  using KXBSampleMLocal::KXBSampleMLocal;
  int get(KXBEnvSampleList* list, const KXBGUIDSet& ids) override {
    if (ids.empty()) ++listings;
    return KXBSampleMLocal::get(list, ids);
  }
  int listings = 0;
};

TEST_F(LibraryTemplateStorageTest, SyncListsTheTemplatesAsOftenWhateverTheNumberOfFiles) {
  useStorage();
  store({containerSample("d")});
  for (const char* name : {"A", "B", "C", "D"}) {
    const KXBEnvSample sample = vmSample(name);
    putSample(Layout::configFilePath(name, sample.guid), sample);
  }
  CountingSamples counting{KXBAccessProviderSP()};
  counting.setShareClientSettings(shares.clientSettings());
  ASSERT_EQ(counting.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B", "C", "D_2", "d"}));
  // One for the removal of the old templates, one for the names taken.
  EXPECT_LE(counting.listings, 2);
}

TEST_F(LibraryTemplateStorageTest, SyncRemovesNothingWhileTheStorageCannotBeRead) {
  // Without any storage the machine templates have no home left.
  const KXBEnvSample gone = vmSample("Gone"), ct = containerSample("ct");
  store({gone, ct});
  EXPECT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), std::vector<std::string>{"ct"});

  // A storage that can't be reached is a failure, and every template stays.
  const KXBEnvSample kept = vmSample("Kept");
  store({kept});
  storagePath = "\\\\127.0.0.1\\no_such_share";
  addStorage(storagePath);
  EXPECT_EQ(samples.syncFileShare(), -1);
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Kept", "ct"}));
}

TEST_F(LibraryTemplateStorageTest, SyncKeepsTheTemplateOfAFileItCannotRead) {
  // The share lists a folder whose name no command of the share client can carry, so the
  // file in it can be listed but not read.
  storagePath = shares.guestPath();
  addStorage(storagePath);
  const KXBEnvSample kept = vmSample("Kept"), dropped = vmSample("Dropped");
  store({kept, dropped});
  const std::filesystem::path folder = std::filesystem::path(shares.guestFolderOnDisk()) / "a;b";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / (kept.guid.toString() + ".kem-conf")) << "<unreadable/>";

  ASSERT_EQ(samples.syncFileShare(), 0) << getErrorMessage();
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Kept"});
}

TEST_F(LibraryTemplateStorageTest, StatusRowsFollowTheStorage) {
  const KXBEnvSample none = vmSample("none", {}), ct = containerSample("ct");
  store({none, ct});
  EXPECT_EQ(status(none.guid), (std::pair<int, long long>{0, 0}));  // no storage: unavailable
  useStorage();
  put("none\\d.hdd", "1234567");
  ASSERT_EQ(samples.updateTemplatesStatus(), 0) << getErrorMessage();
  EXPECT_EQ(status(none.guid), (std::pair<int, long long>{1, 0}));
  EXPECT_EQ(status(ct.guid).first, -1);  // a container sample has no status row

  KXBEnvSample result;
  ASSERT_EQ(samples.set(none.guid, vmSample("none", {storedDisk("x\\d.hdd"), storedDisk("x\\missing.hdd")}), &result,
                        true),
            0)
      << getErrorMessage();
  EXPECT_EQ(status(none.guid), (std::pair<int, long long>{0, 7}));
}

// smbclient as the library runs it, through a wrapper first on PATH that notes every command
// and can answer the listing of a name (ls "name") with a time-out instead of the server.
class WrappedClient {
 public:
  WrappedClient() {
    std::string real;
    for (std::string paths = std::getenv("PATH"); !paths.empty();) {
      const std::size_t colon = paths.find(':');
      const std::string candidate = paths.substr(0, colon) + "/smbclient";
      if (::access(candidate.c_str(), X_OK) == 0) {
        real = candidate;
        break;
      }
      paths = colon == std::string::npos ? std::string() : paths.substr(colon + 1);
    }
    m_dir = std::filesystem::temp_directory_path() / ("kxb-wrapped-smbclient-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    std::ofstream(m_dir / "smbclient") << "#!/bin/sh\n"
                                       << "printf '%s\\n' \"$7\" >> '" << (m_dir / "commands").string() << "'\n"
                                       << "case \"$7\" in 'ls \"'*) if [ -e '" << (m_dir / "slow").string()
                                       << "' ]; then echo 'NT_STATUS_IO_TIMEOUT'; exit 1; fi;; esac\n"
                                       << "exec '" << real << "' \"$@\"\n";
    std::filesystem::permissions(m_dir / "smbclient", std::filesystem::perms::owner_all);
    m_path = std::getenv("PATH");
    ::setenv("PATH", (m_dir.string() + ":" + m_path).c_str(), 1);
  }
  ~WrappedClient() {
    ::setenv("PATH", m_path.c_str(), 1);
    std::filesystem::remove_all(m_dir);
  }
  // From now on a listing of a name times out.
  void slowListings() { std::ofstream(m_dir / "slow") << "1"; }
  // The commands run since the last call.
  std::vector<std::string> commands() {
    std::vector<std::string> lines;
    std::ifstream in(m_dir / "commands");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(m_dir / "commands");
    return lines;
  }

 private:
  std::filesystem::path m_dir;
  std::string m_path;
};

// A storage whose last probe found it down: its templates are unavailable at once, and the
// server is not asked about any image.
TEST_F(LibraryTemplateStorageTest, TemplatesOfAStorageFoundDownAreMarkedWithoutALook) {
  storagePath = shares.userPath();
  const KXBGUID storage = addStorage(storagePath, shares.user(), shares.password());
  put("web\\d.hdd", "1234567");
  const KXBEnvSample web = vmSample("web", {storedDisk(storagePath + "\\web\\d.hdd")});
  store({web});
  ASSERT_EQ(samples.updateTemplatesStatus(), 0) << getErrorMessage();
  EXPECT_EQ(status(web.guid), (std::pair<int, long long>{1, 7}));

  WrappedClient client;
  KXBDiskImageLibraryLocal library{KXBAccessProviderSP()};
  ASSERT_EQ(library.setFileShareStatus(storage, FileShareUnavailable), 0) << getErrorMessage();
  ASSERT_EQ(samples.updateTemplatesStatus(), 0) << getErrorMessage();
  EXPECT_EQ(status(web.guid), (std::pair<int, long long>{0, 0}));
  EXPECT_EQ(client.commands(), std::vector<std::string>{});
}

// A share too slow to answer whether the template's folder is there fails the add: the
// folder is not made on the guess that it is missing, and nothing is stored.
TEST_F(LibraryTemplateStorageTest, AFolderListingThatTimedOutFailsTheAdd) {
  useStorage();
  WrappedClient client;
  client.slowListings();
  const KXBEnvSample web = vmSample("web", {});
  KXBGUID unused;
  EXPECT_NE(samples.add(web, &unused, true), 0);
  EXPECT_NE(std::string(getErrorMessage()).find("NT_STATUS_IO_TIMEOUT"), std::string::npos) << getErrorMessage();
  for (const std::string& command : client.commands()) EXPECT_EQ(command.rfind("mkdir", 0), std::string::npos) << command;
  EXPECT_TRUE(stored({web.guid}).empty());
}

}  // namespace
}  // namespace KXB::sample_test
