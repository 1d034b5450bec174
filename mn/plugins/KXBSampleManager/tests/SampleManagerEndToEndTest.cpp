// The sample manager through the real kxbagent (with MNRelay writing the mirror, the disk
// image library registering the Library Template Storage on the run's smbd, and
// KXBSampleManager) and the real kxbctl, with the machines' node scripted: make a template
// from a running machine, list it, hand it to the node, delete it; the steps of the
// README's example.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "kxb/Base64.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBScriptedNode.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXBTestShares.h"
#include "schema/samples/LibraryTemplate.h"
#include "sqbind/ASCursor.h"

namespace {

using ::testing::HasSubstr;
using KXB::EndToEnd::valueIn;
using ::testing::Not;

const std::string kNode = "0a1b2c3d-0000-4000-8000-000000000002";
const std::string kVm = "0a1b2c3d-0000-4000-8000-000000000020";

class SampleManagerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.file("envs.xml"))
        << "<environments><environment><type>hwnode</type><eid>" << kNode << "</eid><status>6</status>"
        << "<configuration><Name>node two</Name><OS><Platform>Linux</Platform></OS></configuration></environment>"
        << "<environment><type>hemiradix</type><eid>" << kVm << "</eid><parent>" << kNode << "</parent>"
        << "<status>6</status><configuration><Name>web</Name><Architecture>x86_64</Architecture>"
        << "<MemorySize>1024</MemorySize></configuration></environment></environments>";
    startHost(shares_.clientSettings().port);
  }

  // (Re)starts the host with smbclient pointed at port.
  void startHost(int smbPort) {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(
        database_.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
        reportSection("envs.xml") + groupSection("0a1b2c3d-0000-4000-8000-000000000001", kNode, node_.socketPath()) +
            dataSection("disk_image_library", "<smb_port>" + std::to_string(smbPort) + "</smb_port>")));
  }

  // Registers the Library Template Storage on the run's smbd and probes it online; its id.
  std::string registerStorage() {
    const KXB::KXBProgramRun storage = ctl(
        "disk_image_library", "add_file_share",
        "<body><_2251><_1011>templates</_1011><_2252>" + shares_.userPath() + "</_2252><_2253>" + shares_.user() +
            "</_2253><_2254>" + shares_.password() + "</_2254><_2257>8</_2257></_2251><_1495>false</_1495></body>");
    EXPECT_EQ(storage.exitCode, 0) << storage.out << storage.err << host_->diagnostics();
    const std::string share = valueIn(storage.out, "_1010");
    EXPECT_EQ(valueIn(ctl("disk_image_library", "update_file_share_status", "<body><_1010>" + share + "</_1010></body>").out,
                      "_1192"),
              "0");
    return share;
  }

  KXB::KXBProgramRun ctl(const std::string& op, const std::string& command, const std::string& body) {
    return host_.ctl(op, command, body);
  }

  // How many templates the status rows call available.
  static int availableTemplates() {
    KXB::KXBRdbmsTran tran;
    LibraryTemplate row;
    ASCursor cursor(*tran, row);
    int available = 0;
    while (cursor.Fetch()) available += row.availability.Get() == 1 ? 1 : 0;
    return available;
  }

  std::vector<std::string> managerCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : node_.calls())
      if (call.find("\"kxnsamplem\"") != std::string::npos || call.find("\"kxnenvm\"") != std::string::npos)
        calls.push_back(call);
    return calls;
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTestShares shares_;
  KXB::KXBTempFolder folder_{"kxbsamples"};
  KXB::KXBScriptedNode node_{folder_.file("node.sock")};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(SampleManagerEndToEndTest, ATemplateFromARunningMachineIsListedExportedAndDeleted) {
  // The storage: a share flagged 0x8.
  const KXB::KXBProgramRun storage =
      ctl("disk_image_library", "add_file_share",
          "<body><_2251><_1011>templates</_1011><_2252>" + shares_.userPath() + "</_2252><_2253>" + shares_.user() +
              "</_2253><_2254>" + shares_.password() + "</_2254><_2257>8</_2257></_2251><_1495>false</_1495></body>");
  ASSERT_EQ(storage.exitCode, 0) << storage.out << storage.err << host_->diagnostics();
  const std::string share = valueIn(storage.out, "_1010");
  const KXB::KXBProgramRun probed =
      ctl("disk_image_library", "update_file_share_status", "<body><_1010>" + share + "</_1010></body>");
  ASSERT_EQ(valueIn(probed.out, "_1192"), "0") << probed.out << probed.err;

  // The node copies the machine, its disk into the template's folder, and describes the
  // copy, with the storage's credentials as a node that reaches the storage does.
  shares_.put(shares_.userPath(), shares_.user(), shares_.password(), "web\\disk.hdd", "bits");
  node_.script("kxnsamplem", "copy_to_library",
               {KXB::KXBScriptedNode::Behaviour::Answer,
                "<answer><_2291 ns=\"311\" type=\"384\" type-ns=\"311\"><_1010>" + kVm +
                    "</_1010><configuration><Type>hemiradix</Type><Name>web</Name><Architecture>x86_64</Architecture>"
                    "<MemorySize>1024</MemorySize><Devices><Device><Kind>hard_disk</Kind><DeviceType>10</DeviceType>"
                    "<ImagePath>" + shares_.userPath() + "\\web\\disk.hdd</ImagePath><ShareUser>" + shares_.user() +
                    "</ShareUser><SharePassword>" + shares_.password() + "</SharePassword></Device></Devices>"
                    "</configuration></_2291></answer>",
                {}});
  const KXB::KXBProgramRun cloned =
      ctl("sample_manager", "clone_vm", "<body><_1866>" + kVm + "</_1866><_1152/></body>");
  ASSERT_EQ(cloned.exitCode, 0) << cloned.out << cloned.err << host_->diagnostics();
  const std::string id = valueIn(cloned.out, "_1010");
  ASSERT_FALSE(id.empty()) << cloned.out;
  EXPECT_NE(id, kVm);
  // The node's copy names the storage's credentials; the client never sees them.
  EXPECT_THAT(cloned.out, HasSubstr("disk.hdd"));
  EXPECT_THAT(cloned.out, Not(HasSubstr(shares_.password())));
  EXPECT_THAT(cloned.out, Not(HasSubstr("<SharePassword>")));
  // The reports, in order, between the start and the finish.
  const std::string& err = cloned.err;
  const auto start = err.find("start: clone_vm");
  const auto stopping = err.find("progress: Stopping Virtual Environment");
  const auto adding = err.find("progress: Adding template \"web\"");
  const auto storing = err.find("progress: Storing template configuration on Library Template Storage");
  const auto starting = err.find("progress: Starting Virtual Environment");
  const auto finish = err.find("finish");
  ASSERT_NE(finish, std::string::npos) << err;
  EXPECT_TRUE(start < stopping && stopping < adding && adding < storing && storing < starting && starting < finish)
      << err;
  // Other operators of the host may talk to the node too; these are the sample manager's.
  ASSERT_EQ(managerCalls().size(), 3u);
  EXPECT_THAT(managerCalls()[0], HasSubstr("stop"));
  EXPECT_THAT(managerCalls()[1], HasSubstr("copy_to_library"));
  EXPECT_THAT(managerCalls()[2], HasSubstr("start"));

  const KXB::KXBProgramRun listed = ctl("sample_manager", "get", "<body/>");
  ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
  EXPECT_THAT(listed.out, HasSubstr(id));
  EXPECT_THAT(listed.out, HasSubstr("<Name>web</Name>"));
  EXPECT_THAT(listed.out, Not(HasSubstr(shares_.password())));

  const KXB::KXBProgramRun exported =
      ctl("sample_manager", "export", "<body><_1866>" + kNode + "</_1866><_1010>" + id + "</_1010></body>");
  ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  EXPECT_THAT(exported.out, HasSubstr("disk.hdd"));
  EXPECT_THAT(exported.out, Not(HasSubstr(shares_.password())));
  ASSERT_EQ(managerCalls().size(), 4u);
  EXPECT_THAT(managerCalls()[3], HasSubstr("export"));

  const KXB::KXBProgramRun deleted = ctl("sample_manager", "del", "<body><_1010>" + id + "</_1010></body>");
  ASSERT_EQ(deleted.exitCode, 0) << deleted.out << deleted.err;
  EXPECT_THAT(ctl("sample_manager", "get", "<body/>").out, Not(HasSubstr(id)));

  const KXB::KXBProgramRun refused = ctl("sample_manager", "convert", "<body/>");
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_THAT(refused.out + refused.err, HasSubstr("Can not convert: Not supported"));

  // A machine template of a new name: its folder on the storage is made, as it is not there.
  const KXB::KXBProgramRun added =
      ctl("sample_manager", "add",
          "<body><_2291><_1010>00000000-0000-0000-0000-000000000000</_1010><configuration><Type>hemiradix</Type>"
          "<Name>fresh</Name><Architecture>x86_64</Architecture></configuration></_2291></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
  EXPECT_THAT(added.err, HasSubstr("Storing template configuration on Library Template Storage"));

  // All of it went well: the storage's answers that a folder or file is not there yet are
  // no trouble to report.
  EXPECT_THAT(host_->errorLogLines(), ::testing::IsEmpty());
}

// With the storage registered and a template on it, no client makes a second share the
// storage, by adding one or by setting the flag on another, synchronised at once or not:
// each is refused with the registered storage named, and the template stays, also through
// the storage's next synchronisation.
TEST_F(SampleManagerEndToEndTest, ASecondStorageIsRefusedAndTheTemplatesOfTheFirstStay) {
  const std::string storage = registerStorage();
  ASSERT_FALSE(storage.empty());
  const KXB::KXBProgramRun added =
      ctl("sample_manager", "add",
          "<body><_2291><_1010>00000000-0000-0000-0000-000000000000</_1010><configuration><Type>hemiradix</Type>"
          "<Name>kept</Name><Architecture>x86_64</Architecture></configuration></_2291></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
  const std::string kept = valueIn(added.out, "_1010");
  const KXB::KXBProgramRun images = ctl("disk_image_library", "add_file_share",
                                        "<body><_2251><_1011>images</_1011><_2252>" + shares_.guestPath() +
                                            "</_2252><_2257>4</_2257></_2251><_1495>false</_1495></body>");
  ASSERT_EQ(images.exitCode, 0) << images.out << images.err;
  const std::string other = valueIn(images.out, "_1010");

  const auto share = [&](const std::string& fields, const char* sync) {
    return "<body><_2251>" + fields + "</_2251><_1495>" + sync + "</_1495></body>";
  };
  const std::string guest = "<_1011>second</_1011><_2252>" + shares_.guestPath() + "</_2252>";
  const struct Case {
    const char* what;
    std::string command, body;
  } cases[] = {
      {"an addition", "add_file_share", share(guest + "<_2257>8</_2257>", "true")},
      {"an addition not synchronised", "add_file_share", share(guest + "<_2257>12</_2257>", "false")},
      {"the flag on another share", "set_file_share", share("<_1010>" + other + "</_1010><_2257>12</_2257>", "true")},
  };
  for (const Case& c : cases) {
    const KXB::KXBProgramRun run = ctl("disk_image_library", c.command, c.body);
    EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("10503")) << c.what;
    EXPECT_THAT(run.out, HasSubstr("'templates' (" + shares_.userPath() + ", ID " + storage + ")")) << c.what;
  }
  EXPECT_EQ(valueIn(ctl("disk_image_library", "get_file_share", "<body><_1010>" + other + "</_1010></body>").out,
                    "_2257"),
            "4");
  const KXB::KXBProgramRun synced = ctl("disk_image_library", "sync_file_shares", "<body/>");
  EXPECT_EQ(synced.exitCode, 0) << synced.out << synced.err;
  const KXB::KXBProgramRun listed = ctl("sample_manager", "get", "<body/>");
  EXPECT_THAT(listed.out, HasSubstr(kept)) << listed.out;
  EXPECT_THAT(listed.out, HasSubstr("<Name>kept</Name>")) << listed.out;
}

// A node whose failures echo the storage's credentials it was handed (its mount and
// smbclient command lines, a share URL): no answer, report or log line of the host carries
// the password, in any of those forms, whatever step failed; a password as short as "1"
// included.
TEST_F(SampleManagerEndToEndTest, ANodesFailureTextNeverCarriesTheStoragePassword) {
  const std::string user = shares_.user();
  const std::string share = registerStorage();
  ASSERT_FALSE(share.empty());

  const auto echoing = [&](const std::string& password) {
    return "<answer><error><code>77</code><text>mount -t cifs //127.0.0.1/user -o username=" + user +
           ",password=" + password + " failed; smbclient -U " + user + "%" + password + "; smb://" + user + ":" +
           password + "@127.0.0.1/user (password=" + password + ")</text></error></answer>";
  };
  const auto sample = [](const std::string& id, const std::string& name) {
    return "<answer><_2291 ns=\"311\" type=\"384\" type-ns=\"311\"><_1010>" + id +
           "</_1010><configuration><Type>hemiradix</Type><Name>" + name +
           "</Name><Architecture>x86_64</Architecture></configuration></_2291></answer>";
  };
  // The password's own characters (the run's password has blanks around them).
  const std::string secret = shares_.password().substr(shares_.password().find_first_not_of(' '),
                                                       shares_.password().find_last_not_of(' ') + 1 -
                                                           shares_.password().find_first_not_of(' '));
  const auto expectMasked = [&](const KXB::KXBProgramRun& run, const std::string& password, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr("smbclient -U " + user + "%***")) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr("(password=***)")) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(user + "%" + password))) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("password=" + password))) << run.out << run.err;
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(user + ":" + password + "@"))) << run.out << run.err;
  };

  // move_sample: the copy is stored, the node then fails to delete its sample.
  const std::string nodeSample = "0a1b2c3d-0000-4000-8000-000000000040";
  node_.script("kxnsamplem", "get", {KXB::KXBScriptedNode::Behaviour::Answer, sample(nodeSample, "moved"), {}});
  node_.script("kxnsamplem", "copy_to_library",
               {KXB::KXBScriptedNode::Behaviour::Answer, sample(nodeSample, "moved"), {}});
  node_.script("kxnsamplem", "del", {KXB::KXBScriptedNode::Behaviour::Answer, echoing(shares_.password()), {}});
  const KXB::KXBProgramRun moved = ctl("sample_manager", "move_sample",
                                       "<body><_1068>" + kNode + "</_1068><_1010>" + nodeSample + "</_1010></body>");
  expectMasked(moved, secret, "move_sample's delete");
  EXPECT_THAT(moved.out + moved.err, HasSubstr("was stored, but its source could not be deleted"));
  const std::string made = valueIn(ctl("sample_manager", "get", "<body/>").out, "_1010");
  ASSERT_FALSE(made.empty());

  // clone_vm: the copy fails, and so does the machine's restart.
  node_.script("kxnsamplem", "copy_to_library",
               {KXB::KXBScriptedNode::Behaviour::Answer, echoing(shares_.password()), {}});
  node_.script("kxnenvm", "start", {KXB::KXBScriptedNode::Behaviour::Answer, echoing(shares_.password()), {}});
  const KXB::KXBProgramRun cloned = ctl("sample_manager", "clone_vm", "<body><_1866>" + kVm + "</_1866><_1152/></body>");
  expectMasked(cloned, secret, "clone_vm's copy and restart");
  EXPECT_THAT(cloned.out + cloned.err, HasSubstr("10504"));
  EXPECT_THAT(cloned.out + cloned.err, HasSubstr("the Virtual Environment could not be started again"));

  // export, with the storage's password and then with one as short as "1".
  node_.script("kxnsamplem", "export", {KXB::KXBScriptedNode::Behaviour::Answer, echoing(shares_.password()), {}});
  const std::string exportBody = "<body><_1866>" + kNode + "</_1866><_1010>" + made + "</_1010></body>";
  expectMasked(ctl("sample_manager", "export", exportBody), secret, "export");
  ASSERT_EQ(ctl("disk_image_library", "set_file_share",
                "<body><_2251><_1010>" + share + "</_1010><_2254>1</_2254></_2251><_1495>false</_1495></body>")
                .exitCode,
            0);
  node_.script("kxnsamplem", "export", {KXB::KXBScriptedNode::Behaviour::Answer, echoing("1"), {}});
  expectMasked(ctl("sample_manager", "export", exportBody), "1", "export with the password \"1\"");

  EXPECT_THAT(host_->diagnostics(), Not(HasSubstr(secret)));
}

// A node's failure text that holds the storage password bare, or in the Base64 form in
// which the host handed it over: every command that hands a node the storage or a template
// answers the node's text with the password masked and the rest as the node wrote it.
TEST_F(SampleManagerEndToEndTest, ANodesEchoOfTheBareOrBase64StoragePasswordIsMasked) {
  ASSERT_FALSE(registerStorage().empty());
  const std::string password = shares_.password();
  const std::string encoded = KXB::Base64::encode(password);
  const std::string echo = "<answer><error><code>77</code><text>kept " + password + " and " + encoded +
                           " as given</text></error></answer>";
  const auto copyOf = [](const std::string& name) {
    return "<answer><_2291 ns=\"311\" type=\"384\" type-ns=\"311\"><_1010>" + kVm +
           "</_1010><configuration><Type>hemiradix</Type><Name>" + name +
           "</Name><Architecture>x86_64</Architecture></configuration></_2291></answer>";
  };
  using B = KXB::KXBScriptedNode::Behaviour;
  // A template, and the machine made from it (for export and reinstall).
  node_.script("kxnsamplem", "copy_to_library", {B::Answer, copyOf("base"), {}});
  const KXB::KXBProgramRun made = ctl("sample_manager", "clone_vm", "<body><_1866>" + kVm + "</_1866><_1152/></body>");
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  const std::string id = valueIn(made.out, "_1010");
  KXB::EndToEnd::replaceFile(
      folder_.file("envs.xml"),
      "<environments><environment><type>hwnode</type><eid>" + kNode + "</eid><status>6</status><configuration>"
      "<Name>node two</Name><OS><Platform>Linux</Platform></OS></configuration></environment><environment><type>"
      "hemiradix</type><eid>" + kVm + "</eid><parent>" + kNode + "</parent><status>6</status><configuration><Name>web"
      "</Name><Architecture>x86_64</Architecture><BaseSampleId>" + id + "</BaseSampleId></configuration>"
      "</environment></environments>");
  node_.script("kxnsamplem", "reinstall", {B::Answer, echo, {}});
  ASSERT_TRUE(KXB::EndToEnd::eventually([&] {
    return ctl("sample_manager", "reinstall", "<body><_1866>" + kVm + "</_1866></body>").out.find("kept") !=
           std::string::npos;
  })) << host_->diagnostics();

  const std::string nodeSample = "0a1b2c3d-0000-4000-8000-000000000041";
  struct Script {
    const char* command;
    std::string answer;
  };
  const struct {
    const char* command;
    std::string body;
    std::vector<Script> node;
  } cases[] = {
      {"clone_vm", "<body><_1866>" + kVm + "</_1866><_1152/></body>", {{"copy_to_library", echo}}},
      {"convert_vm", "<body><_1866>" + kVm + "</_1866><_1152/></body>", {{"copy_to_library", echo}}},
      {"export", "<body><_1866>" + kNode + "</_1866><_1010>" + id + "</_1010></body>", {{"export", echo}}},
      {"reinstall", "<body><_1866>" + kVm + "</_1866></body>", {{"reinstall", echo}}},
      {"move_sample", "<body><_1068>" + kNode + "</_1068><_1010>" + nodeSample + "</_1010></body>",
       {{"get", copyOf("moved")}, {"copy_to_library", copyOf("moved")}, {"del", echo}}},
  };
  const std::string secret = password.substr(password.find_first_not_of(' '),
                                             password.find_last_not_of(' ') + 1 - password.find_first_not_of(' '));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    for (const Script& script : c.node) node_.script("kxnsamplem", script.command, {B::Answer, script.answer, {}});
    const KXB::KXBProgramRun run = ctl("sample_manager", c.command, c.body);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("kept *** and *** as given")) << run.out;
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(secret)));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(encoded)));
  }
  EXPECT_THAT(host_->diagnostics(), Not(HasSubstr(secret)));
}

// A storage whose server stopped answering: update_file_share_status finds it down once
// and marks its templates unavailable without asking the server about each image again, so
// the request costs one time-out of smbclient (about 20 s), not one per template (three
// here).
TEST_F(SampleManagerEndToEndTest, AStorageThatStoppedAnsweringIsProbedOnceAndItsTemplatesMarkedAtOnce) {
  const std::string share = registerStorage();
  ASSERT_FALSE(share.empty());
  // One template's image is there, the other's is not (yet each would be looked for).
  shares_.put(shares_.userPath(), shares_.user(), shares_.password(), "first\\disk.hdd", "bits");
  for (const char* name : {"first", "second"}) {
    const KXB::KXBProgramRun added = ctl(
        "sample_manager", "add",
        "<body><_2291><_1010>00000000-0000-0000-0000-000000000000</_1010><configuration><Type>hemiradix</Type><Name>" +
            std::string(name) + "</Name><Architecture>x86_64</Architecture><Devices><Device><Kind>hard_disk</Kind>"
            "<DeviceType>10</DeviceType><ImagePath>" + shares_.userPath() + "\\" + name +
            "\\disk.hdd</ImagePath></Device></Devices></configuration></_2291></body>");
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
  }
  EXPECT_EQ(availableTemplates(), 1);

  // A server that takes connections and never answers them.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 64), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  startHost(ntohs(address.sin_port));

  const KXB::KXBProgramRun probed =
      ctl("disk_image_library", "update_file_share_status", "<body><_1010>" + share + "</_1010></body>");
  // Every smbclient run of the request knocked once; the kernel queued each connection.
  int knocks = 0;
  pollfd waiting{silent, POLLIN, 0};
  for (; ::poll(&waiting, 1, 0) == 1; ++knocks) ::close(::accept(silent, nullptr, nullptr));
  ::close(silent);
  EXPECT_EQ(valueIn(probed.out, "_1192"), "1") << probed.out << probed.err;
  EXPECT_EQ(knocks, 1) << "one time-out for the probe, none per template";
  EXPECT_EQ(availableTemplates(), 0);
}

// A container of a report whose configuration does not repeat its type: its template is
// made (the type comes from the report) and matched by kind and architecture.
TEST(SampleManagerReportEndToEndTest, ContainersOfAReportBecomeTemplatesThatFitTheirOwnKind) {
  const auto container = [](const std::string& eid, const std::string& name, const std::string& arch) {
    return "<environment><type>taluvenco</type><eid>" + eid + "</eid><parent>" + kNode +
           "</parent><status>6</status><configuration><Name>" + name + "</Name><Architecture>" + arch +
           "</Architecture><OS><Platform>Linux</Platform></OS></configuration></environment>";
  };
  const std::string x86 = "0a1b2c3d-0000-4000-8000-000000000031";
  const std::string arm = "0a1b2c3d-0000-4000-8000-000000000032";
  KXB::KXBTestDatabase database;
  KXB::KXBTempFolder folder{"kxbsamplereport"};
  std::ofstream(folder.file("envs.xml"))
      << "<environments><environment><type>hwnode</type><eid>" << kNode << "</eid><status>6</status>"
      << "<configuration><Name>node two</Name><OS><Platform>Linux</Platform></OS></configuration></environment>"
      << container(x86, "web", "x86_64") << container(arm, "pi", "aarch64") << "</environments>";
  KXB::KXBEndToEndHost host{folder, KXB_AGENT_BINARY, KXB_CTL_BINARY};
  using namespace KXB::EndToEnd;
  host.start(agentConfig(database.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
                         reportSection("envs.xml")));

  std::string made[2];
  int i = 0;
  for (const std::string& eid : {x86, arm}) {
    const KXB::KXBProgramRun cloned = host.ctl("sample_manager", "clone_vm", "<body><_1866>" + eid + "</_1866></body>");
    ASSERT_EQ(cloned.exitCode, 0) << cloned.out << cloned.err << host->diagnostics();
    made[i] = valueIn(cloned.out, "_1010");
    ASSERT_FALSE(made[i++].empty()) << cloned.out;
  }
  const KXB::KXBProgramRun fits = host.ctl("sample_manager", "get_compat", "<body><_1866>" + x86 + "</_1866></body>");
  ASSERT_EQ(fits.exitCode, 0) << fits.out << fits.err;
  EXPECT_THAT(fits.out, HasSubstr(made[0]));
  EXPECT_THAT(fits.out, Not(HasSubstr(made[1])));
}

// The node vocabulary the shipped example configuration names, read by the real host: a
// container sample added without QoS gets its defaults, and validate judges QoS values by
// it (the vocabulary is the host's own; no node is asked).
class SampleVocabularyEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace KXB::EndToEnd;
    host_.start(agentConfig(database_.settings(), {"MNRelay", "KXBDiskImageLibrary", "KXBSampleManager"},
                            "<node_vocabularies><vocabulary>" KXB_EXAMPLES_DIR
                            "/kxgbasicfunctionality.xml</vocabulary></node_vocabularies>"));
  }
  KXB::KXBProgramRun ctl(const std::string& command, const std::string& body) {
    return host_.ctl("sample_manager", command, body);
  }
  // kxbctl's answer without the indentation between elements.
  static std::string compact(const std::string& out) {
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '>') {
        const std::size_t next = out.find_first_not_of(" \t\r\n", i + 1);
        text += '>';
        if (next != std::string::npos && out[next] == '<') i = next - 1;
        continue;
      }
      text += out[i];
    }
    return text;
  }
  static std::string qos(const std::string& name, const std::string& value) {
    return "<Item><Name>" + name + "</Name><Value>" + value + "</Value><Plain>" + value + "</Plain></Item>";
  }

  KXB::KXBTestDatabase database_;
  KXB::KXBTempFolder folder_{"kxbvocabulary"};
  KXB::KXBEndToEndHost host_{folder_, KXB_AGENT_BINARY, KXB_CTL_BINARY};
};

TEST_F(SampleVocabularyEndToEndTest, AContainerSampleGetsQoSDefaultsAndValidateJudgesByTheVocabulary) {
  const KXB::KXBProgramRun added =
      ctl("add", "<body><_2291 ns=\"311\" type=\"384\" type-ns=\"311\"><_1010>" + kVm +
                     "</_1010><configuration><Type>taluvenco</Type><Name>ct</Name><OS><Platform>Linux</Platform></OS>"
                     "<Architecture>x86_64</Architecture></configuration></_2291></body>");
  ASSERT_EQ(added.exitCode, 0) << added.out << added.err << host_->diagnostics();
  const std::string id = KXB::EndToEnd::valueIn(added.out, "_1010");
  const KXB::KXBProgramRun got = ctl("get", "<body><_1010>" + id + "</_1010></body>");
  ASSERT_EQ(got.exitCode, 0) << got.out << got.err;
  EXPECT_THAT(compact(got.out), HasSubstr("<Name>numproc</Name><Value>240</Value><Plain>240</Plain>")) << got.out;
  EXPECT_THAT(compact(got.out), HasSubstr("<Name>cpuunits</Name><Plain>1000</Plain>")) << got.out;

  const KXB::KXBProgramRun valid =
      ctl("validate", "<body><_1872><QoSes>" + qos("numproc", "100") + "</QoSes></_1872><_1276>x86_64</_1276></body>");
  ASSERT_EQ(valid.exitCode, 0) << valid.out << valid.err;
  EXPECT_THAT(compact(valid.out), HasSubstr("<name>numproc</name><code>0</code>")) << valid.out;
  const KXB::KXBProgramRun outOfRange =
      ctl("validate", "<body><_1872><QoSes>" + qos("numproc", "100000") + qos("swappages", "1") +
                          "</QoSes></_1872><_1276>x86_64</_1276></body>");
  ASSERT_EQ(outOfRange.exitCode, 0) << outOfRange.out << outOfRange.err;
  EXPECT_THAT(compact(outOfRange.out), HasSubstr("<name>numproc</name><code>2</code>")) << outOfRange.out;
  EXPECT_THAT(compact(outOfRange.out), HasSubstr("<name>swappages</name><code>1</code>")) << outOfRange.out;
  const KXB::KXBProgramRun otherMachine =
      ctl("validate", "<body><_1872><QoSes>" + qos("numproc", "100") + "</QoSes></_1872><_1276>aarch64</_1276></body>");
  EXPECT_NE(otherMachine.exitCode, 0);
  EXPECT_THAT(otherMachine.out + otherMachine.err, HasSubstr("Can not validate: Failed to find vocabulary"));
}

}  // namespace
