// The management node's own package list through the real kxbagent with MNRelay, fed by an
// environment report file that the test rewrites while the host runs and between runs: the
// stored deployments end up as the report's list, whatever failed on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "MirrorTestRows.h"
#include "ReportHostTest.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/mirror/KX_TemplateVersion.h"

namespace KXB {
namespace {

using namespace mirror_test;

const std::string kManagementNode = "0a1b2c3d-0000-4000-8000-000000000001";
const std::string kNode = "0a1b2c3d-0000-4000-8000-000000000101";

std::string nodeEnvironment(const std::string& eid, const std::string& more = "") {
  return "<environment><type>hwnode</type><eid>" + eid + "</eid><status>6</status><configuration><Name>n" + eid +
         "</Name><_2153>taluvenco</_2153></configuration>" + more + "</environment>";
}

std::string packages(const std::string& items) { return "<packages>" + items + "</packages>"; }

std::string osTemplate(const std::string& name, const std::string& fifth = "a") {
  return "<_1295 type=\"kx_template\"><name>" + name + "</name><version>1</version><arch>x86_64</arch>"
         "<platform>Linux</platform><os_template>true</os_template><fifth>" + fifth + "</fifth></_1295>";
}

// The stored deployments, every node's, as "template:fifth text" in name order.
std::string deployments() {
  std::map<int, std::string> templates;
  for (const KX_Template& t : rows<KX_Template>()) templates[t.id.Get()] = t.name.Get();
  std::map<int, int> templateOfVersion;
  for (const KX_TemplateVersion& v : rows<KX_TemplateVersion>()) templateOfVersion[v.id.Get()] = v.templateId.Get();
  std::vector<std::string> out;
  for (const KX_TemplateDeployment& d : rows<KX_TemplateDeployment>())
    out.push_back(templates[templateOfVersion[d.versionId.Get()]] + ":" + d.text5.Get());
  std::sort(out.begin(), out.end());
  std::string text;
  for (const std::string& d : out) text += (text.empty() ? "" : " ") + d;
  return text;
}

void execute(const std::string& sql) {
  KXBRdbmsTran tran;
  tran->Execute(sql.c_str());
  tran.commit();
}

class OwnPackagesEndToEndTest : public ReportHostTest {
 protected:
  OwnPackagesEndToEndTest() : ReportHostTest("kxbownpackages", kManagementNode) {}

  std::string log() const {
    std::ifstream file(host_.state() + "/kxbagent.log");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
};

// The monitor stores a failed change at its next pass, 15 seconds on at most.
constexpr std::chrono::seconds kAPassLater(40);

TEST_F(OwnPackagesEndToEndTest, AChangeThatCouldNotBeStoredIsStoredAtTheNextPass) {
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7"))));
  startHost();
  ASSERT_TRUE(eventually([] { return deployments() == "centos-7:a"; })) << deployments() << host_->diagnostics();

  // The database refuses new deployments for a while, as a server that lost its disk would.
  execute("CREATE TRIGGER test_refuse_deployment BEFORE INSERT ON KX_TemplateDeployment FOR EACH ROW "
          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'");
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7") + osTemplate("debian-12"))));
  ASSERT_TRUE(eventually([this] { return logged("refused by the test"); })) << host_->diagnostics();
  execute("DROP TRIGGER test_refuse_deployment");
  EXPECT_TRUE(eventually([] { return deployments() == "centos-7:a debian-12:a"; }, kAPassLater))
      << deployments() << host_->diagnostics();

  // Refused again, and the report changes once more meanwhile: the pass stores the list as
  // it is then, removals included.
  execute("CREATE TRIGGER test_refuse_deployment BEFORE INSERT ON KX_TemplateDeployment FOR EACH ROW "
          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused again by the test'");
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7") + osTemplate("debian-12") +
                                                        osTemplate("ubuntu-22"))));
  ASSERT_TRUE(eventually([this] { return logged("refused again by the test"); })) << host_->diagnostics();
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("ubuntu-22", "b"))));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // read, and left to the pass
  execute("DROP TRIGGER test_refuse_deployment");
  EXPECT_TRUE(eventually([] { return deployments() == "ubuntu-22:b"; }, kAPassLater))
      << deployments() << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

TEST_F(OwnPackagesEndToEndTest, ADeadlockVictimIsWrittenAgainAtOnce) {
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7"))));
  startHost();
  ASSERT_TRUE(eventually([] { return deployments() == "centos-7:a"; })) << deployments() << host_->diagnostics();

  // The next insert is chosen as a deadlock's victim once: the flag sits in a table outside
  // transactions, so taking it survives the failed statement.
  execute("CREATE TABLE test_victim_once (n INT) ENGINE=Aria");
  execute("INSERT INTO test_victim_once VALUES (1)");
  execute("CREATE TRIGGER test_deadlock_once BEFORE INSERT ON KX_TemplateDeployment FOR EACH ROW BEGIN "
          "IF (SELECT COUNT(*) FROM test_victim_once) > 0 THEN DELETE FROM test_victim_once; "
          "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found by the test'; END IF; END");
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7") + osTemplate("debian-12"))));
  // Well before the next pass, and without a failure in the log.
  EXPECT_TRUE(eventually([] { return deployments() == "centos-7:a debian-12:a"; }, std::chrono::seconds(8)))
      << deployments() << host_->diagnostics();
  EXPECT_EQ(count<KX_Template>(), 2);
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

TEST_F(OwnPackagesEndToEndTest, AtStartTheStoredDeploymentsAreTheReportsList) {
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7") + osTemplate("debian-12"))));
  startHost();
  ASSERT_TRUE(eventually([] { return deployments() == "centos-7:a debian-12:a"; }))
      << deployments() << host_->diagnostics();
  ASSERT_EQ(0, host_->stop());

  // Changed while the host was down: one package gone, one changed, one new.
  const struct {
    const char* what;
    std::string packageList;
    const char* stored;
  } restarts[] = {
      {"changed", packages(osTemplate("centos-7", "b") + osTemplate("ubuntu-22")), "centos-7:b ubuntu-22:a"},
      {"no <packages>: left as it was", "", "centos-7:b ubuntu-22:a"},
      {"emptied", packages(""), ""},
  };
  for (const auto& restart : restarts) {
    SCOPED_TRACE(restart.what);
    writeReport(nodeEnvironment(kManagementNode, restart.packageList));
    startHost();
    EXPECT_TRUE(eventually([&] { return deployments() == restart.stored; }))
        << deployments() << host_->diagnostics();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // nothing more comes
    EXPECT_EQ(deployments(), restart.stored);
    EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
    ASSERT_EQ(0, host_->stop());
  }
}

TEST_F(OwnPackagesEndToEndTest, APackageThatCannotBeReadIsSkippedAndTheRestOfTheReportApplied) {
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7"))));
  startHost();
  ASSERT_TRUE(eventually([] { return deployments() == "centos-7:a"; })) << deployments() << host_->diagnostics();

  const std::string unreadable =
      "<_1295 type=\"kx_template\"><name>mysql</name><version>5.7</version><platform>Linux</platform>"
      "<os_name>centos-7</os_name><second_flag>maybe</second_flag></_1295>"
      "<_1295 type=\"kx_template\"><version>1</version><platform>Linux</platform><os_name>centos-7</os_name>"
      "</_1295>";
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7") + unreadable +
                                                        osTemplate("debian-12"))) +
              nodeEnvironment(kNode));
  EXPECT_TRUE(eventually([] { return deployments() == "centos-7:a debian-12:a"; }))
      << deployments() << host_->diagnostics();
  KXBEID node;
  ASSERT_TRUE(node.fromString(kNode));
  EXPECT_TRUE(eventually([&node] {
    for (const BaseObject& o : rows<BaseObject>())
      if (o.id.Get() == guidToRDBMSGuid(node)) return true;
    return false;
  })) << host_->diagnostics();
  EXPECT_TRUE(logged("package 2 of <packages> (mysql) cannot be read")) << host_->diagnostics();
  EXPECT_TRUE(logged("package 3 of <packages> (without <name>) cannot be read")) << host_->diagnostics();
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
}  // namespace KXB
