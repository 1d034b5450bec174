// The real kxbagent with MNRelay on a host without slaves, fed by an environment report file
// that the test rewrites: a virtual machine's devices follow the report whatever kinds it
// names, the management node's own package list in the report reaches the template
// catalogue as it changes, the mirror's own writes follow the report through failures
// and type changes, and containers that move between nodes leave the objects tree's
// ancestors as the parent links define them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <thread>

#include "MirrorTestRows.h"
#include "ReportHostTest.h"
#include "kxb/KXBEndToEnd.h"
#include "kxb/KXBEndToEndHost.h"
#include "kxb/KXBTempFolder.h"
#include "kxb/KXBTestDatabase.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VMHardDiskDevice.h"
#include "schema/mirror/HM_VMNetDevice.h"
#include "schema/mirror/HM_VMUSBDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "schema/mirror/KX_TemplateDeployment.h"
#include "schema/mirror/NetDevice.h"
#include "schema/objects/BaseObject.h"
#include "schema/objects/ObjectAncestor.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"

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

// Faults put into the database the way a busy server shows them (a trigger that fails a
// statement of one environment while the test's counter says so): what the mirror holds
// follows the report whatever the type of an id becomes, a node's write that loses a
// deadlock is written all the same, and a write that failed lands later without a change
// of the file.
const std::string kNewNode = "0a1b2c3d-0000-4000-8000-000000000102";
const std::string kGuest = kVm;
const std::string kNewContainer = kMarkerVm;

std::string container(const std::string& eid, const std::string& parent, const std::string& name = "ct") {
  return "<environment><type>taluvenco</type><eid>" + eid + "</eid><parent>" + parent +
         "</parent><status>6</status><configuration><Name>" + name +
         "</Name><Veid>101</Veid><Architecture>x86_64</Architecture><OS><Platform>Linux</Platform>"
         "<Name>centos</Name></OS><OsTemplate><Name>centos-7-x86_64</Name><Version>20200101</Version></OsTemplate>"
         "</configuration></environment>";
}

// The rows of table whose column of the id names eid.
template <typename Record, typename Column>
int rowsOf(const std::string& eid, Column Record::*column) {
  KXBEID id;
  id.fromString(eid);
  int n = 0;
  for (const Record& r : rows<Record>()) n += (r.*column).Get() == guidToRDBMSGuid(id);
  return n;
}

int objectType(const std::string& eid) {
  KXBEID id;
  id.fromString(eid);
  for (const BaseObject& o : rows<BaseObject>())
    if (o.id.Get() == guidToRDBMSGuid(id)) return o.type.Get();
  return 0;
}

std::string environmentName(const std::string& eid) {
  KXBEID id;
  id.fromString(eid);
  for (const BaseObject& o : rows<BaseObject>())
    if (o.id.Get() == guidToRDBMSGuid(id)) return o.name.Get();
  return "";
}

class MirrorWritesEndToEndTest : public ReportMirrorEndToEndTest {
 protected:
  // Statements of table that write the row of eid fail with the server's error code while
  // the test's counter is above 0; each failure counts it down (the counter's table keeps
  // no transaction, so the failed statement's rollback does not undo that).
  static void failWrites(const char* table, const std::string& eid, unsigned code, int times) {
    KXBEID id;
    id.fromString(eid);
    KXBRdbmsTran tran;
    tran->Execute("CREATE TABLE test_failures (id BINARY(16) NOT NULL, n INT NOT NULL) ENGINE=MEMORY");
    const ASGuid victim(guidToRDBMSGuid(id));
    const ASInt n(times);
    tran->Execute("INSERT INTO test_failures (id, n) VALUES (?, ?)", {victim, n});
    const std::string body =
        std::string(" ON ") + table +
        " FOR EACH ROW BEGIN IF EXISTS (SELECT 1 FROM test_failures WHERE id = NEW.id AND n > 0) THEN "
        "UPDATE test_failures SET n = n - 1 WHERE id = NEW.id; SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = " +
        std::to_string(code) + ", MESSAGE_TEXT = 'failed by the test'; END IF; END";
    tran->Execute("CREATE TRIGGER test_fail_insert BEFORE INSERT" + body);
    tran->Execute("CREATE TRIGGER test_fail_update BEFORE UPDATE" + body);
    tran.commit();
  }
  static int failuresLeft() {
    KXBRdbmsTran tran;
    ASInt n;
    ASCursor cursor(*tran, "SELECT n FROM test_failures", {}, {&n});
    return cursor.Fetch() && n.IsNotNull() ? n.Get() : -1;
  }

};

TEST_F(MirrorWritesEndToEndTest, AnIdWhoseTypeChangesKeepsOnlyTheRowsOfItsTypeNow) {
  writeReport(nodeEnvironment(kNode) + container(kGuest, kNode));
  startHost();
  ASSERT_EQ(objectType(kGuest), 2) << host_->diagnostics();
  ASSERT_EQ(rowsOf(kGuest, &KX_Container::id), 1);
  ASSERT_GE(rowsOf(kGuest, &KX_TemplateContainerUsage::container), 1);

  writeReport(nodeEnvironment(kNode) + vmEnvironment(kGuest, 1024, "<Devices>" + device("hard_disk") + "</Devices>"));
  EXPECT_TRUE(eventually([] { return objectType(kGuest) == 3; })) << host_->diagnostics();
  EXPECT_EQ(rowsOf(kGuest, &HM_VirtualMachine::id), 1);
  EXPECT_EQ(rowsOf(kGuest, &HM_VMDevice::vm), 1);
  EXPECT_EQ(rowsOf(kGuest, &KX_Container::id), 0);
  EXPECT_EQ(rowsOf(kGuest, &KX_TemplateContainerUsage::container), 0);

  writeReport(nodeEnvironment(kNode) + container(kGuest, kNode));
  EXPECT_TRUE(eventually([] { return objectType(kGuest) == 2; })) << host_->diagnostics();
  EXPECT_EQ(rowsOf(kGuest, &KX_Container::id), 1);
  EXPECT_GE(rowsOf(kGuest, &KX_TemplateContainerUsage::container), 1);
  EXPECT_EQ(rowsOf(kGuest, &HM_VirtualMachine::id), 0);
  EXPECT_EQ(rowsOf(kGuest, &HM_VMDevice::vm), 0);
  EXPECT_EQ(0, host_->stop());
}

TEST_F(MirrorWritesEndToEndTest, ANodeWhoseWriteLosesADeadlockIsWrittenWithItsContainersAtOnce) {
  writeReport(nodeEnvironment(kNode));
  startHost();
  // The server picks the new node's Environment row as a deadlock's victim, once.
  failWrites("Environment", kNewNode, 1213, 1);
  writeReport(nodeEnvironment(kNode) + nodeEnvironment(kNewNode) + container(kNewContainer, kNewNode));
  ASSERT_TRUE(eventually([] { return objectType(kNewContainer) == 2; })) << host_->diagnostics();
  EXPECT_EQ(objectType(kNewNode), 1);
  EXPECT_EQ(failuresLeft(), 0);
  // Written by the read itself, not by a later try: no write of that read failed.
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(host_->diagnostics().find("failed writes tried again"), std::string::npos) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

TEST_F(MirrorWritesEndToEndTest, AWriteThatFailedLandsLaterWithoutAChangeOfTheFile) {
  writeReport(nodeEnvironment(kNode) + container(kGuest, kNode, "before"));
  startHost();
  ASSERT_EQ(environmentName(kGuest), "before") << host_->diagnostics();
  // Any other failure (here: the lock wait ran out) fails the container's write once.
  failWrites("Environment", kGuest, 1205, 1);
  writeReport(nodeEnvironment(kNode) + container(kGuest, kNode, "after"));
  ASSERT_TRUE(eventually([] { return failuresLeft() == 0; })) << host_->diagnostics();
  EXPECT_EQ(environmentName(kGuest), "before");
  // The file stays as it is; the write comes again on the host's timer until it lands.
  EXPECT_TRUE(eventually([] { return environmentName(kGuest) == "after"; })) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

// Every (object, ancestor) pair of the ancestors table, or of the recursive definition
// over the parent links: an object's parent and, while that one exists, its parent in turn.
using AncestorPairs = std::set<std::pair<KXBGUID, KXBGUID>>;

AncestorPairs ancestorTable() {
  AncestorPairs pairs;
  for (const ObjectAncestor& a : rows<ObjectAncestor>())
    pairs.emplace(rdbmsGuidToGuid(a.object.Get()), rdbmsGuidToGuid(a.ancestor.Get()));
  return pairs;
}

AncestorPairs ancestorDefinition() {
  KXBRdbmsTran tran;
  ASGuid object, ancestor;
  ASCursor cursor(*tran,
                  "WITH RECURSIVE up (object, ancestor) AS ("
                  " SELECT id, parent FROM BaseObject WHERE parent IS NOT NULL"
                  " UNION"
                  " SELECT up.object, b.parent FROM up JOIN BaseObject b ON b.id = up.ancestor WHERE b.parent IS NOT NULL)"
                  " SELECT object, ancestor FROM up WHERE object <> ancestor",
                  {}, {&object, &ancestor});
  AncestorPairs pairs;
  while (cursor.Fetch()) pairs.emplace(rdbmsGuidToGuid(object.Get()), rdbmsGuidToGuid(ancestor.Get()));
  return pairs;
}

std::optional<KXBGUID> storedParent(const std::string& eid) {
  KXBEID id;
  id.fromString(eid);
  for (const BaseObject& o : rows<BaseObject>())
    if (o.id.Get() == guidToRDBMSGuid(id)) return o.parent.IsNull() ? std::nullopt : std::optional(rdbmsGuidToGuid(o.parent.Get()));
  return std::nullopt;
}

// A rewrite of the report that moves containers between nodes, alone or with a change of
// their own, beside ones that stay, while the node some of them leave goes: afterwards the
// ancestors of every object, moved or not, are what the parent links give.
TEST_F(ReportMirrorEndToEndTest, ContainersThatMoveBetweenNodesLeaveTheAncestorsAsTheParentsDefineThem) {
  const std::string kLeavingNode = "0a1b2c3d-0000-4000-8000-000000000103";
  const struct {
    const char* what;
    std::string eid, before, after;
    bool renamed;
  } cases[] = {
      {"only moves", "0a1b2c3d-0000-4000-8000-000000000301", kNode, kNewNode, false},
      {"only moves, too", "0a1b2c3d-0000-4000-8000-000000000302", kNode, kNewNode, false},
      {"moves and is renamed", "0a1b2c3d-0000-4000-8000-000000000303", kNode, kNewNode, true},
      {"stays", "0a1b2c3d-0000-4000-8000-000000000304", kNode, kNode, false},
      {"is renamed where it is", "0a1b2c3d-0000-4000-8000-000000000305", kNode, kNode, true},
      {"leaves the node that goes", "0a1b2c3d-0000-4000-8000-000000000306", kLeavingNode, kNewNode, false},
      {"moves to the node the others leave", "0a1b2c3d-0000-4000-8000-000000000307", kNewNode, kNode, false},
  };
  std::string before = nodeEnvironment(kNode) + nodeEnvironment(kNewNode) + nodeEnvironment(kLeavingNode);
  std::string after = nodeEnvironment(kNode) + nodeEnvironment(kNewNode);
  for (const auto& c : cases) {
    before += container(c.eid, c.before, "ct");
    after += container(c.eid, c.after, c.renamed ? "renamed" : "ct");
  }
  writeReport(before);
  startHost();
  ASSERT_TRUE(eventually([&] {
    for (const auto& c : cases)
      if (!mirrored(c.eid)) return false;
    return true;
  })) << host_->diagnostics();
  ASSERT_EQ(ancestorTable(), ancestorDefinition());

  writeReport(after);
  const auto placed = [&] {
    if (mirrored(kLeavingNode)) return false;
    for (const auto& c : cases) {
      KXBEID parent;
      parent.fromString(c.after);
      if (storedParent(c.eid) != parent.toGUID() || environmentName(c.eid) != (c.renamed ? "renamed" : "ct"))
        return false;
    }
    return true;
  };
  ASSERT_TRUE(eventually(placed)) << host_->diagnostics();
  const AncestorPairs table = ancestorTable(), defined = ancestorDefinition();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KXBEID id, parent;
    id.fromString(c.eid);
    parent.fromString(c.after);
    EXPECT_TRUE(table.count({id.toGUID(), parent.toGUID()}));
  }
  EXPECT_EQ(table, defined);
  EXPECT_TRUE(host_->errorLogLines().empty()) << host_->diagnostics();
  EXPECT_EQ(0, host_->stop());
}

}  // namespace
}  // namespace KXB
