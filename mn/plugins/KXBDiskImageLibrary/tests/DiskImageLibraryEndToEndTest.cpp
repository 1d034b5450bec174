// The disk image library through the real kxbagent (with KXBDiskImageLibrary) and the real
// kxbctl against the run's smbd: register a share and synchronise it, watch the reports,
// list and read its images; the steps of the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestShares.h"
#include "sqbind/ASVStr.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;
using ::testing::Not;

class DiskImageLibraryEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace KXB::EndToEnd;
    const std::string port = std::to_string(shares_.clientSettings().port);
    host_.start(agentConfig(
        database_.settings(), {"KXBDiskImageLibrary"},
        dataSection("disk_image_library", "<smb_port>" + port + "</smb_port><sync_timeout>600</sync_timeout>")));
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("disk_image_library", command, body);
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTestShares shares_;
  KXB::KXBTempFolder folder_{"kxbdiskimages"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(DiskImageLibraryEndToEndTest, RegisterASynchroniseItAndListItsImages) {
  const std::string path = shares_.userPath();
  shares_.put(path, shares_.user(), shares_.password(), "linux\\debian.iso", "an image");
  shares_.put(path, shares_.user(), shares_.password(), "notes.txt", "not an image");

  const KXB::KXBProgramRun added =
      ctl("add_file_share", "<body><_2251><_1011>isos</_1011><_2252>" + path + "</_2252><_2253>" + shares_.user() +
                                "</_2253><_2254>" + shares_.password() +
                                "</_2254><_2257>4</_2257></_2251><_1495>true</_1495></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
  const std::string share = valueIn(added.out, "_1010");
  ASSERT_FALSE(share.empty()) << added.out;
  // The reports, in order, between the start and the finish.
  const std::string& err = added.err;
  const auto start = err.find("start: with file share 'isos' (" + path + ")");
  const auto adding = err.find("progress: Adding file share 'isos'");
  const auto syncing = err.find("progress: Synchronizing file share 'isos'");
  const auto listing = err.find("progress: Listing disk images from '" + path + "\\linux' folder...");
  const auto finish = err.find("finish");
  ASSERT_NE(finish, std::string::npos) << err;
  EXPECT_TRUE(start < adding && adding < syncing && syncing < listing && listing < finish) << err;

  const KXB::KXBProgramRun listed = ctl("list_disk_images", "<body><_1010>" + share + "</_1010></body>");
  ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
  const std::string image = valueIn(listed.out, "_1010");
  ASSERT_FALSE(image.empty()) << listed.out;
  EXPECT_EQ(listed.out.find("<_1010>", listed.out.find(image)), std::string::npos) << "one image: " << listed.out;

  const KXB::KXBProgramRun got = ctl("get_disk_image", "<body><_1010>" + image + "</_1010></body>");
  ASSERT_EQ(got.exitCode, 0) << got.out << got.err;
  EXPECT_EQ(valueIn(got.out, "_1011"), "debian.iso");
  EXPECT_EQ(valueIn(got.out, "_2261"), "linux\\debian.iso");
  EXPECT_EQ(valueIn(got.out, "_2263"), "8");

  const KXB::KXBProgramRun shareRecord = ctl("get_file_share", "<body><_1010>" + share + "</_1010></body>");
  ASSERT_EQ(shareRecord.exitCode, 0) << shareRecord.out << shareRecord.err;
  EXPECT_EQ(valueIn(shareRecord.out, "_2255"), "0") << "online after the synchronisation";
  EXPECT_THAT(shareRecord.out, Not(HasSubstr("_2254")));
  EXPECT_THAT(shareRecord.out, Not(HasSubstr(shares_.password())));
}

// Eight clients register at once (distinct names, no synchronisation) one path, or each a
// path of its own as the Library Template Storage: the registry ends with one share of that
// path, and with one storage, and every other client is told why.
TEST_F(DiskImageLibraryEndToEndTest, ClientsAddingOnePathOrTheStorageAtOnceRegisterItOnce) {
  const std::string path = shares_.userPath();
  {
    // Many shares registered already: each addition's look at them takes a while, as in a
    // registry in use, so the additions overlap.
    KXB::KXBRdbmsTran tran;
    for (int i = 0; i < 400; ++i) {
      const ASVStr other(path + "\\other" + std::to_string(i));
      tran->Execute("INSERT INTO FileShare (id, name, path, flags) VALUES (UNHEX(REPLACE(UUID(), '-', '')), 'o', ?, 4)",
                    {other});
    }
    tran.commit();
  }
  const struct Case {
    const char* what;
    int flags;
    bool ownPaths;
    std::string refusal;
    const char* counted;  // the rows the registry must hold once
  } cases[] = {
      {"one path", 4, false, "Share with specified path is already exist", "path = ? AND flags = 4"},
      {"the storage", 8, true, "is the Library Template Storage: unregister it first", "flags & 8 <> 0 AND ? <> ''"},
  };
  for (const Case& k : cases) {
    constexpr int kClients = 8;
    std::vector<KXB::KXBProgramRun> runs(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&, c] {
        const std::string own = k.ownPaths ? path + "\\storage" + std::to_string(c) : path;
        runs[c] = host_.ctl("disk_image_library", "add_file_share",
                            "<body><_2251><_1011>share " + std::to_string(c) + "</_1011><_2252>" + own +
                                "</_2252><_2257>" + std::to_string(k.flags) +
                                "</_2257></_2251><_1495>false</_1495></body>",
                            true);
      });
    for (std::thread& client : clients) client.join();
    int added = 0;
    for (const KXB::KXBProgramRun& run : runs) {
      if (run.exitCode == 0) {
        ++added;
        continue;
      }
      EXPECT_THAT(run.out + run.err, HasSubstr("10503")) << k.what << ": " << run.out << run.err;
      EXPECT_THAT(run.out + run.err, HasSubstr(k.refusal)) << k.what << ": " << run.out << run.err;
    }
    EXPECT_EQ(added, 1) << k.what;

    KXB::KXBRdbmsTran tran;
    const ASVStr stored(path);
    // Counted as the rows a no-op update matches.
    EXPECT_EQ(tran->Execute(std::string("UPDATE FileShare SET flags = flags WHERE ") + k.counted, {stored}), 1u)
        << k.what;
  }
}

// A wrong password or a host that does not exist is the client's mistake: told in the
// answer, logged as a warning, never as an error of the host; and smbclient's output, line
// breaks and all, stays inside its one log entry.
TEST_F(DiskImageLibraryEndToEndTest, AClientsWrongPasswordOrUnknownHostIsNoErrorOfTheHost) {
  const struct Case {
    std::string path, credentials, says;
  } cases[] = {
      {shares_.userPath(), "<_2253>" + shares_.user() + "</_2253><_2254>not the password</_2254>", "bad password"},
      {"\\\\kxb-no-such-host.invalid\\isos", "", "Failed to connect"},
  };
  for (const Case& c : cases) {
    const KXB::KXBProgramRun added =
        ctl("add_file_share", "<body><_2251><_1011>isos</_1011><_2252>" + c.path + "</_2252>" + c.credentials +
                                  "<_2257>4</_2257></_2251><_1495>true</_1495></body>");
    EXPECT_EQ(added.exitCode, 1) << added.out << added.err;
    EXPECT_THAT(added.out, HasSubstr(c.says));
  }
  EXPECT_EQ(host_->stop(), 0) << host_->diagnostics();
  EXPECT_THAT(host_->errorLogLines(), ::testing::IsEmpty());
  std::ifstream log(host_.state() + "/kxbagent.log");
  const std::regex entry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d\] .*)");
  int warnings = 0;
  for (std::string line; std::getline(log, line);) {
    EXPECT_TRUE(std::regex_match(line, entry)) << "a line that is no entry: " << line;
    warnings += line.find(" [3] ") != std::string::npos;
  }
  EXPECT_GE(warnings, 2);
}

}  // namespace
