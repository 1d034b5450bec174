// The real kxbagent with MNRelay on a host without slaves, fed by an environment report file
// that the test rewrites: a virtual machine's devices follow the report whatever kinds it
// names, and the management node's own package list in the report reaches the template
// catalogue as it changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "MirrorTestRows.h"
#include "ReportHostTest.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VMHardDiskDevice.h"
#include "schema/mirror/HM_VMNetDevice.h"
#include "schema/mirror/HM_VMUSBDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/mirror/NetDevice.h"
#include "schema/objects/BaseObject.h"

namespace KXB {
namespace {

using namespace mirror_test;

const std::string kManagementNode = "0a1b2c3d-0000-4000-8000-000000000001";
const std::string kNode = "0a1b2c3d-0000-4000-8000-000000000101";
const std::string kVm = "0a1b2c3d-0000-4000-8000-000000000201";
const std::string kMarkerVm = "0a1b2c3d-0000-4000-8000-000000000202";

std::string nodeEnvironment(const std::string& eid, const std::string& more = "") {
  return "<environment><type>hwnode</type><eid>" + eid + "</eid><status>6</status><configuration><Name>n" + eid +
         "</Name><_2153>taluvenco</_2153><_2153>hemiradix</_2153></configuration>" + more + "</environment>";
}

std::string vmEnvironment(const std::string& eid, int memory, const std::string& devices) {
  return "<environment><type>hemiradix</type><eid>" + eid + "</eid><parent>" + kNode +
         "</parent><status>6</status><configuration><Name>vm</Name><MemorySize>" + std::to_string(memory) +
         "</MemorySize>" + devices + "</configuration></environment>";
}

std::string device(const std::string& kind, const std::string& fields = "") {
  return "<Device><Kind>" + kind + "</Kind>" + fields + "</Device>";
}

class ReportMirrorEndToEndTest : public ReportHostTest {
 protected:
  ReportMirrorEndToEndTest() : ReportHostTest("kxbreportmirror", kManagementNode) {}
};

TEST_F(ReportMirrorEndToEndTest, ADeviceOfAnUnknownKindCostsTheMachineNoOtherDevice) {
  const std::string devices = device("usb", "<Value1>2</Value1>") + device("hard_disk", "<ImagePath>/vm/disk.hdd</ImagePath>") +
                              device("network", "<Name>eth0</Name>");
  writeReport(nodeEnvironment(kNode) + vmEnvironment(kVm, 1024, "<Devices>" + devices + "</Devices>"));
  startHost();
  ASSERT_EQ(count<HM_VMDevice>(), 3) << host_->diagnostics();

  // The same list and a tape: the tape gets a device row of no class, the others stay.
  writeReport(nodeEnvironment(kNode) +
              vmEnvironment(kVm, 1024, "<Devices>" + devices + device("tape", "<Number>7</Number>") + "</Devices>"));
  EXPECT_TRUE(eventually([] { return count<HM_VMDevice>() == 4; })) << count<HM_VMDevice>() << host_->diagnostics();
  EXPECT_EQ(count<HM_VMUSBDevice>(), 1);
  EXPECT_EQ(count<HM_VMHardDiskDevice>(), 1);
  EXPECT_EQ(count<HM_VMNetDevice>(), 1);
  EXPECT_EQ(count<NetDevice>(), 1);

  // A list that cannot be read (a number that is none) changes nothing of the machine, not
  // even its memory; the machine after it in the report is written, so the report was read.
  writeReport(nodeEnvironment(kNode) +
              vmEnvironment(kVm, 2048, "<Devices>" + devices + device("usb", "<Number>many</Number>") + "</Devices>") +
              vmEnvironment(kMarkerVm, 512, ""));
  EXPECT_TRUE(eventually([] { return count<HM_VirtualMachine>() == 2; })) << host_->diagnostics();
  EXPECT_EQ(count<HM_VMDevice>(), 4);
  EXPECT_EQ(count<NetDevice>(), 1);
  for (const HM_VirtualMachine& vm : rows<HM_VirtualMachine>())
    EXPECT_NE(vm.memorySize.Get(), 2048) << "the unreadable machine was written";
  EXPECT_EQ(0, host_->stop());
}

// The deployments of the management node: (second flag, third flag, fifth text) per row.
std::string deployments() {
  std::string out;
  for (const KX_TemplateDeployment& d : rows<KX_TemplateDeployment>())
    out += "(" + std::to_string(d.flag3.Get()) + " " + std::to_string(d.flag4.Get()) + " " + d.text5.Get() + ")";
  return out;
}

bool mirrored(const std::string& eid) {
  KXBEID id;
  id.fromString(eid);
  for (const BaseObject& o : rows<BaseObject>())
    if (o.id.Get() == guidToRDBMSGuid(id)) return true;
  return false;
}

std::string packages(const std::string& items) { return "<packages>" + items + "</packages>"; }

std::string osTemplate(const std::string& name, bool second, bool third, const std::string& fifth) {
  return "<_1295 type=\"kx_template\"><name>" + name + "</name><version>1</version><arch>x86_64</arch>"
         "<platform>Linux</platform><os_template>true</os_template><second_flag>" + (second ? "true" : "false") +
         "</second_flag><third_flag>" + (third ? "true" : "false") + "</third_flag><fifth>" + fifth +
         "</fifth></_1295>";
}

const std::string kRpm = "<_1295 type=\"rpm_package\"><name>bash</name><version>5</version></_1295>";

TEST_F(ReportMirrorEndToEndTest, TheManagementNodesPackagesInTheReportReachTheCatalogue) {
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7", true, false, "a") + kRpm)));
  startHost();
  EXPECT_TRUE(eventually([] { return deployments() == "(1 0 a)"; })) << deployments() << host_->diagnostics();

  // Changed flags update the row; a template more adds one.
  writeReport(nodeEnvironment(kManagementNode, packages(osTemplate("centos-7", false, true, "a") + kRpm +
                                                        osTemplate("debian-12", false, false, "b"))));
  EXPECT_TRUE(eventually([] { return count<KX_TemplateDeployment>() == 2 && deployments().find("(0 1 a)") != std::string::npos; }))
      << deployments() << host_->diagnostics();
  for (const KX_Template& t : rows<KX_Template>()) EXPECT_NE(t.name.Get(), "bash");

  // A report without <packages> leaves them; an empty list removes them.
  writeReport(nodeEnvironment(kManagementNode, "") + nodeEnvironment(kNode));
  EXPECT_TRUE(eventually([] { return mirrored(kNode); })) << host_->diagnostics();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // what an event would have done by now
  EXPECT_EQ(count<KX_TemplateDeployment>(), 2);
  writeReport(nodeEnvironment(kManagementNode, packages("")));
  EXPECT_TRUE(eventually([] { return count<KX_TemplateDeployment>() == 0; })) << deployments() << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
}  // namespace KXB
