// The disk image library through the real kxbagent (with KXBDiskImageLibrary) and the real
// kxbctl against the run's smbd: register a share and synchronise it, watch the reports,
// list and read its images; the steps of the README's example.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "kxb/KXBAgentProcess.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestShares.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class DiskImageLibraryEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const KXB::KXBRdbmsSettings& db = database_.settings();
    std::ofstream(config_) << "<kxbagent><database><socket>" << db.socket << "</socket><user>" << db.user
                           << "</user><database>" << db.database << "</database></database>"
                           << "<libraries><library kind=\"local\">libKXBDiskImageLibraryLocal.so</library>"
                           << "<library kind=\"plugin\">KXBDiskImageLibrary.so</library></libraries>"
                           << "<data><disk_image_library><configuration><smb_port>"
                           << KXB::KXBShareConnection::clientPort() << "</smb_port><sync_timeout>600</sync_timeout>"
                           << "</configuration></disk_image_library></data></kxbagent>";
    host_ = std::make_unique<KXB::KXBAgentProcess>(KXB_AGENT_BINARY, config_, state_);
  }

  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    const std::string bodyFile = folder_.file("body.xml");
    std::ofstream(bodyFile) << body;
    return KXB::runProgram(KXB_CTL_BINARY, {"--state", state_, "disk_image_library", command, bodyFile});
  }

  static std::string valueIn(const std::string& out, const std::string& element) {
    const auto start = out.find("<" + element + ">");
    const auto end = out.find("</" + element + ">", start);
    if (start == std::string::npos || end == std::string::npos) return "";
    return out.substr(start + element.size() + 2, end - start - element.size() - 2);
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTestShares shares_;
  KXB::KXBTempFolder folder_{"kxbdiskimages"};
  const std::string config_ = folder_.file("kxbagent.xml");
  const std::string state_ = folder_.file("state");
  std::unique_ptr<KXB::KXBAgentProcess> host_;
};

TEST_F(DiskImageLibraryEndToEndTest, RegisterASynchroniseItAndListItsImages) {
  const std::string path = shares_.userPath();
  KXB::KXBTestShares::put(path, shares_.user(), shares_.password(), "linux\\debian.iso", "an image");
  KXB::KXBTestShares::put(path, shares_.user(), shares_.password(), "notes.txt", "not an image");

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

}  // namespace
