// The container updater: the rows of a container and of a sample, its interfaces with
// their address halves, relinking, the service container, NULL for values not given,
// all-or-nothing on a database error, and the template usage against the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "KXGEnvUpdaterSQL.h"
#include "kxb/KXBEnvCache.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXGEnv.h"
#include "kxb/RdbmsGuid.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "schema/mirror/Capabilities.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/IPAddress.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_ContainerFeature.h"
#include "schema/mirror/KX_NetDevice.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "schema/mirror/NetDevice.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/OfflineService.h"
#include "schema/mirror/Qos.h"
#include "schema/mirror/ServerIPAddress.h"
#include "schema/objects/BaseObject.h"
#include "MirrorTestRows.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASDeleter.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASText.h"

namespace KXG {
namespace {

using namespace KXB;

using mirror_test::addNode;
using mirror_test::count;
using mirror_test::rows;

// Fixture with its own database and updater for each test, and two nodes: one for the container to
// hang below and one for it to move to.
class ContainerUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An insert below a parent that has no row is refused, so the nodes must be stored before any
    // container.
    addNode(node);
    addNode(otherNode);
  }

  // A container with the OS template centos-7/20240101 on linux x86_64.
  KXGEnvConfig baseConfig(int veid = 101) {
    KXGEnvConfig c;
    c.setVeid(veid);
    c.setName(KXBOptionalProperty<std::string>("ct"));
    c.setOS(KXBOS("Linux", "centos-7", nullptr, nullptr));
    c.setArchitecture(KXBOptionalProperty<std::string>("X86_64"));
    c.setOsTemplate(KXBOptionalProperty<KXGTemplate>(KXGTemplate("centos-7", "20240101")));
    return c;
  }
  // Gives the same id every time, so a second call with another config or parent describes a
  // change of the same container, not a second one.
  KXGEnv makeContainer(KXGEnvConfig config, const KXBEID& parent) {
    return KXGEnv(container, parent, KXBEnvStatus(6), std::move(config));
  }
  // Gives three network settings (one name server, one search domain, one WINS server), one QoS
  // entry, one capability and one offline service. The sample test below expects exactly these row
  // counts, so an entry added here must be added there too.
  void makeSample(KXGEnvConfig& c) {
    c.setSample(KXBOptionalProperty<bool>(true));
    c.setNameServers(KXBEnvConfig::StringList({"10.0.0.53"}));
    c.setSearchDomains(KXBEnvConfig::StringList({"example.org"}));
    c.setWinsServers(KXBEnvConfig::StringList({"10.0.0.9"}));
    KXBQoS q("diskspace");
    // The two numbers differ so that a swap shows: value ends up in the column limitValue (100)
    // and plain in the column value (200).
    q.value = 100;
    q.plain.set(200);
    c.setQoSes(KXBVEnvConfig::QoSSet(std::set<KXBQoS>{q}));
    c.setCapabilities(KXGEnvConfig::CapabilitySet(std::set<KXGEnvCapability>{{"NET_ADMIN", true}}));
    c.setOfflineServices(KXBEnvConfig::StringSet(std::set<std::string>{"vzpp"}));
  }
  // Searches by id, so it does not matter what other object rows there are or in which order they
  // come. If the row is missing the test is marked as failed and an empty row is returned, so the
  // caller's own checks still run.
  BaseObject object() {
    for (const BaseObject& o : rows<BaseObject>())
      if (o.id.Get() == guidToRDBMSGuid(container)) return o;
    ADD_FAILURE() << "no object row";
    return BaseObject();
  }

  // Declared before updater, so it is set up first and taken down last.
  KXBTestDatabase db;
  KXGEnvUpdaterSQL updater;
  const KXBEID node{0x70, 1}, otherNode{0x70, 2}, container{0x70, 10};
};

// The first interface fills both address lists and the text, while the second has only a name.
// Anything left over from writing the first would therefore show up in the rows of the second.
TEST_F(ContainerUpdaterTest, AnInterfaceGivesItsRowsWithTheRightHalvesAndTheNextStartsAfresh) {
  KXGEnvConfig c = baseConfig();
  KXGNetVEth first;
  first.name = "venet0";
  first.addresses = {KXBIPAddress("10.0.0.1", "255.255.255.0"), KXBIPAddress("2001:db8::1", "64")};
  first.firstText = "bridge0";
  first.ipv4Addresses = {"10.0.0.254"};
  first.ipv6Addresses = {"2001:db8::fe", "::1"};
  KXGNetVEth second;
  second.name = "eth1";
  c.setNetVEths(KXGEnvConfig::NetVEthList({first, second}));
  ASSERT_EQ(updater.insert(makeContainer(std::move(c), node)), 0);

  const auto devices = rows<NetDevice>();
  ASSERT_EQ(devices.size(), 2u);
  // The order of the two device rows is not relied on: id becomes the row id of venet0, whichever
  // place it has. The rows checked below must all point to it, since eth1 has no addresses.
  const int id = devices[0].name.Get() == "venet0" ? devices[0].id.Get() : devices[1].id.Get();
  const auto addresses = rows<IPAddress>();
  ASSERT_EQ(addresses.size(), 2u);
  for (const IPAddress& a : addresses) EXPECT_EQ(a.netDevice.Get(), id);
  EXPECT_EQ(addresses[0].low.Get(), 0x0A000001LL);
  EXPECT_EQ(addresses[0].high.Get(), 0);
  EXPECT_EQ(addresses[0].mask.Get(), 0xFFFFFF00LL);
  EXPECT_EQ(addresses[0].address.Get(), "10.0.0.1");
  EXPECT_EQ(addresses[1].low.Get(), 1);
  // 2001:db8::1 is cut after 64 bits: the high half is 20010DB800000000 and the low half 1. The
  // cast makes both sides of the comparison unsigned. The mask of such an address is its prefix
  // length, 64, as it stands.
  EXPECT_EQ(static_cast<unsigned long long>(addresses[1].high.Get()), 0x20010DB800000000ULL);
  EXPECT_EQ(addresses[1].mask.Get(), 64);
  const auto servers = rows<ServerIPAddress>();
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0].kind.Get(), 1);
  EXPECT_EQ(servers[0].low.Get(), 0x0A0000FELL);
  EXPECT_EQ(servers[0].high.Get(), 0);
  EXPECT_EQ(servers[1].kind.Get(), 0);
  EXPECT_EQ(servers[1].low.Get(), 0xFE);
  EXPECT_EQ(servers[2].low.Get(), 1);
  for (const ServerIPAddress& s : servers) EXPECT_EQ(s.netDevice.Get(), id);
  const auto settings = rows<KX_NetDevice>();
  ASSERT_EQ(settings.size(), 2u);
  for (const KX_NetDevice& s : settings)
    EXPECT_EQ(s.text1.Get(), s.netDevice.Get() == id ? "bridge0" : "");  // not the previous one's

  // Without interfaces the old ones go, with everything that hung off them.
  ASSERT_EQ(updater.update(makeContainer(baseConfig(), node)), 0);
  // The update gives no interface list at all, and that alone must empty the four tables, not just
  // the device table.
  EXPECT_EQ(count<NetDevice>(), 0);
  EXPECT_EQ(count<IPAddress>(), 0);
  EXPECT_EQ(count<ServerIPAddress>(), 0);
  EXPECT_EQ(count<KX_NetDevice>(), 0);
}

// The same container is stored first as a sample and then as an ordinary one. The second write
// changes the object's type from 10 to 2 but must not delete the setting rows, so the counts are
// the same before and after.
TEST_F(ContainerUpdaterTest, OnlyASampleGetsItsSettingRowsAndAContainerLeavesExistingOnesAlone) {
  KXGEnvConfig sample = baseConfig();
  makeSample(sample);
  ASSERT_EQ(updater.insert(makeContainer(sample, node)), 0);
  EXPECT_EQ(object().type.Get(), 10);
  // The environment type is 2 even for a sample; what marks the sample is the type 10 in the
  // object row.
  EXPECT_EQ(rows<Environment>().at(0).envType.Get(), 2);
  EXPECT_EQ(count<NetworkSettings>(), 3);
  EXPECT_EQ(count<Qos>(), 1);
  EXPECT_EQ(rows<Qos>().at(0).value.Get(), 200);
  EXPECT_EQ(rows<Qos>().at(0).limitValue.Get(), 100);
  EXPECT_EQ(count<Capabilities>(), 1);
  EXPECT_EQ(count<OfflineService>(), 1);

  ASSERT_EQ(updater.update(makeContainer(baseConfig(), node)), 0);  // no longer a sample
  EXPECT_EQ(object().type.Get(), 2);
  EXPECT_EQ(count<NetworkSettings>(), 3);
  EXPECT_EQ(count<Qos>(), 1);
  EXPECT_EQ(count<Capabilities>(), 1);
  EXPECT_EQ(count<OfflineService>(), 1);
}

// Covers both ways a parent can differ: another node that exists, which relinks the object row,
// and one that has no row, which makes the insert fail.
TEST_F(ContainerUpdaterTest, AParentChangeRelinksAndAMissingParentWritesNothing) {
  ASSERT_EQ(updater.insert(makeContainer(baseConfig(), node)), 0);
  EXPECT_EQ(rdbmsGuidToGuid(object().parent.Get()), node.toGUID());
  ASSERT_EQ(updater.update(makeContainer(baseConfig(), otherNode)), 0);
  EXPECT_EQ(rdbmsGuidToGuid(object().parent.Get()), otherNode.toGUID());

  // The orphan has an id of its own, 11, so any row written for it would raise the counts from 1
  // to 2. Its parent 99 was never added.
  KXGEnv orphan(KXBEID(0x70, 11), KXBEID(0x70, 99), KXBEnvStatus(6), baseConfig());
  EXPECT_EQ(updater.insert(orphan), -1);
  EXPECT_EQ(count<KX_Container>(), 1);
  EXPECT_EQ(count<Environment>(), 1);
}

TEST_F(ContainerUpdaterTest, ValuesNotGivenAreNullAndTheServiceContainerIsRefused) {
  // A given false must stay different from no value: onBoot becomes 0, while allowReboot and
  // slmMode, which the config never sets, become NULL.
  KXGEnvConfig c = baseConfig();
  c.setOnBoot(KXBOptionalProperty<bool>(false));
  ASSERT_EQ(updater.insert(makeContainer(std::move(c), node)), 0);
  const KX_Container row = rows<KX_Container>().at(0);
  EXPECT_TRUE(row.onBoot.IsNotNull());
  EXPECT_EQ(row.onBoot.Get(), 0);
  EXPECT_TRUE(row.allowReboot.IsNull());
  EXPECT_TRUE(row.slmMode.IsNull());
  EXPECT_EQ(row.veid.Get(), 101);
  EXPECT_TRUE(rows<Environment>().at(0).disabled.IsNull());  // the getter had nothing to give

  // Container id 1 is the service container and is refused with -1; 2 is the nearest id that must
  // pass. A config without an id passes too, so check refuses only on an id it could read.
  EXPECT_EQ(updater.check(makeContainer(baseConfig(1), node)), -1);
  EXPECT_EQ(updater.check(makeContainer(baseConfig(2), node)), 0);
  EXPECT_EQ(updater.check(KXGEnv(container, node, KXBEnvStatus(6), KXGEnvConfig())), 0);  // veid unreadable
}

// Shows that nothing is written by changing the row directly in the database first. A refresh that
// wrote the row would replace the mark, since baseConfig gives no SLM mode.
TEST_F(ContainerUpdaterTest, ARefreshOfAnUnchangedContainerWritesNothing) {
  ASSERT_EQ(updater.insert(makeContainer(baseConfig(), node)), 0);
  // Writes slmMode past the updater in a transaction of its own, so the updater has no way to
  // learn of it from its own calls.
  auto mark = [](const char* mode) {
    KXBRdbmsTran tran;
    KX_Container row;
    row.id = guidToRDBMSGuid(KXBEID(0x70, 10));
    row.slmMode = mode;
    tran->Update(row);
    tran.commit();
  };
  mark("written behind its back");
  EXPECT_EQ(rows<KX_Container>().at(0).slmMode.Get(), "written behind its back");
  ASSERT_EQ(updater.update(makeContainer(baseConfig(), node)), 0);
  EXPECT_EQ(rows<KX_Container>().at(0).slmMode.Get(), "written behind its back");  // nothing rewritten

  // The counterpart: once the config really differs, the row is written and the mark gives way to
  // the new value.
  KXGEnvConfig changed = baseConfig();
  changed.setSLMMode(KXBOptionalProperty<std::string>("all"));
  ASSERT_EQ(updater.update(makeContainer(changed, node)), 0);
  EXPECT_EQ(rows<KX_Container>().at(0).slmMode.Get(), "all");
  ASSERT_EQ(updater.update(makeContainer(changed, otherNode)), 0);  // a new parent is a change too
  EXPECT_EQ(rdbmsGuidToGuid(object().parent.Get()), otherNode.toGUID());
}

TEST_F(ContainerUpdaterTest, RowsMissingBehindTheMirrorsBackAreWrittenAgain) {
  ASSERT_EQ(updater.insert(makeContainer(baseConfig(), node)), 0);
  {
    // The block ends this transaction before the updater is called again. The updater has written
    // these rows itself, so its next write meets rows missing that it has reason to expect.
    KXBRdbmsTran tran;
    KX_Container settings;
    ASDeleter(*tran, settings).Execute();
    Environment environment;
    ASDeleter(*tran, environment).Execute();
    tran.commit();
  }
  // The config has to change here, because a refresh of an unchanged container writes nothing and
  // the missing rows would stay missing.
  KXGEnvConfig changed = baseConfig();
  changed.setOnBoot(KXBOptionalProperty<bool>(true));
  ASSERT_EQ(updater.update(makeContainer(changed, node)), 0);
  ASSERT_EQ(count<KX_Container>(), 1);
  EXPECT_EQ(rows<KX_Container>().at(0).onBoot.Get(), 1);
  // The changed value belongs to the container's own row, yet the environment row must come back
  // as well.
  EXPECT_EQ(count<Environment>(), 1);
}

// The counts are of tables other than the one that refuses its row, so they show that the whole
// insert is undone and not just the statement that failed.
TEST_F(ContainerUpdaterTest, ADatabaseErrorPartWayRollsEverythingBack) {
  KXGEnvConfig c = baseConfig();
  c.setFeatures(KXGEnvConfig::StringMap(std::map<std::string, std::string>{{std::string(300, 'f'), "on"}}));
  EXPECT_EQ(updater.insert(makeContainer(std::move(c), node)), -1);  // the name does not fit its column
  EXPECT_EQ(count<Environment>(), 0);
  EXPECT_EQ(count<KX_Container>(), 0);
  EXPECT_EQ(count<KX_TemplateContainerUsage>(), 0);
}

// A report of many containers is written in batches; one that fails in a batch keeps its
// rows as they were, the others of the batch land, and the next report offers it again.
TEST_F(ContainerUpdaterTest, AContainerFailingInABatchOfAReportChangesNoneOfItsRowsAndIsOfferedAgain) {
  KXBEnvFactory factory;
  // The cache gets its updater from the factory by type, so this test runs through an instance of
  // its own and not through the fixture's.
  factory.registerEnvUpdater(KXGEnv::type, KXBEnvUpdaterSP(new KXGEnvUpdaterSQL()));
  KXBEnvCache cache(&factory);
  // Reports four containers with the ids 200 to 203 and the given SLM mode. bad is the index of
  // the one that cannot be written, and -1 spoils none.
  const auto report = [&](const char* mode, int bad) {
    std::vector<KXBEnv> envs;
    for (int i = 0; i < 4; ++i) {
      KXGEnvConfig c = baseConfig(200 + i);
      c.setSLMMode(KXBOptionalProperty<std::string>(mode));
      if (i == bad)  // the name does not fit its column
        c.setFeatures(KXGEnvConfig::StringMap(std::map<std::string, std::string>{{std::string(300, 'f'), "on"}}));
      envs.push_back(KXGEnv(KXBEID(0x71, i + 1), node, KXBEnvStatus(6), std::move(c)));
    }
    return cache.replaceAll(envs);
  };
  // Keyed by container id, so the comparisons below do not depend on the order of the rows.
  const auto modes = [] {
    std::map<int, std::string> byVeid;
    for (const KX_Container& row : rows<KX_Container>()) byVeid[row.veid.Get()] = row.slmMode.Get();
    return byVeid;
  };

  ASSERT_EQ(report("old", -1), 0);
  EXPECT_EQ(count<KX_Container>(), 4);
  // Index 2 is container 202. Its new mode would fit, but it is undone with the feature that does
  // not, so 202 keeps "old" while its three neighbours get "new".
  EXPECT_NE(report("new", 2), 0);
  EXPECT_EQ(modes(), (std::map<int, std::string>{{200, "new"}, {201, "new"}, {202, "old"}, {203, "new"}}));
  EXPECT_EQ(count<KX_ContainerFeature>(), 0);
  // This count adds up over reports: it is 1 here, 2 after the same report again, and stays 2 when
  // the last report succeeds.
  EXPECT_EQ(cache.failedUpdates(), 1u);

  // Unchanged in the cache, yet offered again: it failed last time.
  EXPECT_NE(report("new", 2), 0);
  EXPECT_EQ(cache.failedUpdates(), 2u);
  EXPECT_EQ(modes().at(202), "old");
  // Without the long name container 202 can be written, and it catches up with the others.
  ASSERT_EQ(report("new", -1), 0);
  EXPECT_EQ(modes(), (std::map<int, std::string>{{200, "new"}, {201, "new"}, {202, "new"}, {203, "new"}}));
  EXPECT_EQ(cache.failedUpdates(), 2u);
}

// The list names mysql 5.7 twice and the OS template's own name with an empty version. With the OS
// template 20240101 that makes four different versions, so four usage rows, and the repeated entry
// adds nothing.
TEST_F(ContainerUpdaterTest, TemplateUsageAddsWhatTheCatalogueLacksOnceAndFindsItAfterwards) {
  KXGEnvConfig c = baseConfig();
  c.setTemplates(KXGEnvConfig::TemplateList(std::vector<KXGTemplate>{
      {"mysql", "5.7"}, {"centos-7", ""}, {"php", "8.1"}, {"mysql", "5.7"}}));
  ASSERT_EQ(updater.insert(makeContainer(c, node)), 0);
  EXPECT_EQ(count<KX_Template>(), 3);  // centos-7, mysql, php
  EXPECT_EQ(count<KX_OSTemplate>(), 1);
  EXPECT_EQ(rows<KX_OSTemplate>().at(0).complete.Get(), 1);
  EXPECT_EQ(count<KX_ApplicationTemplate>(), 2);
  EXPECT_EQ(count<KX_TemplateVersion>(), 4);  // 20240101, "" of centos-7, 5.7, 8.1
  EXPECT_EQ(count<KX_TemplateContainerUsage>(), 4);
  // Kept for the comparison after the refreshes: the container must still point to the same
  // version row, not to a new one with the same text.
  const KX_Container row = rows<KX_Container>().at(0);
  ASSERT_TRUE(row.osTemplateVersionId.IsNotNull());

  // Nothing has changed in c, so two more refreshes must leave the catalogue and the usage rows at
  // the same counts.
  for (int refresh = 0; refresh < 2; ++refresh) ASSERT_EQ(updater.update(makeContainer(c, node)), 0);
  EXPECT_EQ(count<KX_Template>(), 3);
  EXPECT_EQ(count<KX_TemplateVersion>(), 4);
  EXPECT_EQ(count<KX_TemplateContainerUsage>(), 4);
  EXPECT_EQ(rows<KX_Container>().at(0).osTemplateVersionId.Get(), row.osTemplateVersionId.Get());

  // A known name with a new version is 0 in column 6; a new name's version is 1.
  c.setTemplates(KXGEnvConfig::TemplateList(std::vector<KXGTemplate>{{"mysql", "8.0"}, {"redis", "7"}}));
  ASSERT_EQ(updater.update(makeContainer(c, node)), 0);
  // The version text is enough as a key, because the two looked up, 8.0 and 7, each belong to one
  // template only.
  std::map<std::string, int> standard;
  for (const KX_TemplateVersion& v : rows<KX_TemplateVersion>()) standard[v.version.Get()] = v.standard.Get();
  EXPECT_EQ(standard["8.0"], 0);
  EXPECT_EQ(standard["7"], 1);
  // The new list replaces the old one: 20240101, 8.0 and 7 are left, while the usages of 5.7, 8.1
  // and the empty version are gone.
  EXPECT_EQ(count<KX_TemplateContainerUsage>(), 3);
}

TEST_F(ContainerUpdaterTest, APlaceholderOSTemplateIsCompletedAndAMissingArchitectureWritesNoUsage) {
  {
    KXBRdbmsTran tran;
    KX_Template t;
    t.name = "centos-7";
    tran->Insert(t);
    KX_OSTemplate o;
    // Read before anything else is inserted in this transaction, so it is the id of the template
    // row just written.
    o.templateId = static_cast<int>(tran->GetInsertId());
    o.platformId = gainPlatformId(tran, "linux");
    // The placeholder names another architecture than the container, i386 against X86_64. The
    // count of 1 below shows that its row is completed and used, and that no second one is added
    // for the template.
    o.cpuArchitectureId = gainCpuArchitectureId(tran, "i386");
    o.complete = 0;
    tran->Insert(o);
    tran.commit();
  }
  ASSERT_EQ(updater.insert(makeContainer(baseConfig(), node)), 0);
  EXPECT_EQ(count<KX_Template>(), 1);
  ASSERT_EQ(count<KX_OSTemplate>(), 1);
  EXPECT_EQ(rows<KX_OSTemplate>().at(0).complete.Get(), 1);

  KXGEnvConfig noArch = baseConfig();
  // An empty property means that the architecture is not given. The usage row written by the
  // insert must then go, and the version id in the container's row returns to NULL.
  noArch.setArchitecture(KXBOptionalProperty<std::string>());
  ASSERT_EQ(updater.update(makeContainer(noArch, node)), 0);
  EXPECT_EQ(count<KX_TemplateContainerUsage>(), 0);
  EXPECT_TRUE(rows<KX_Container>().at(0).osTemplateVersionId.IsNull());
}

}  // namespace
}  // namespace KXG

namespace KXG {
namespace {

using namespace KXB;
using mirror_test::count;
using mirror_test::rows;

// The first refresh of many containers writes each table's rows of all of them at once;
// what lands must be what a refresh of each on its own writes.
class ContainerBatchTest : public ::testing::Test {
 protected:
  void SetUp() override { mirror_test::addNode(node); }

  // Container i: i % 3 interfaces, each with addresses of both lists; every second one a
  // sample with its setting rows; features and application templates.
  static KXGEnvConfig config(int i) {
    KXGEnvConfig c;
    c.setVeid(300 + i);
    c.setName(KXBOptionalProperty<std::string>("ct" + std::to_string(i)));
    c.setOS(KXBOS("Linux", "centos-7", nullptr, nullptr));
    c.setArchitecture(KXBOptionalProperty<std::string>("X86_64"));
    c.setOsTemplate(KXBOptionalProperty<KXGTemplate>(KXGTemplate("centos-7", "20240101")));
    // Only two versions occur, 0 and 1, so many containers of a batch share a catalogue row that
    // the first of them adds.
    c.setTemplates(KXGEnvConfig::TemplateList(std::vector<KXGTemplate>{{"mysql", std::to_string(i % 2)}}));
    c.setFeatures(KXGEnvConfig::StringMap(std::map<std::string, std::string>{{"nfs", std::to_string(i)}}));
    std::vector<KXGNetVEth> veths(static_cast<std::size_t>(i % 3));
    for (std::size_t n = 0; n < veths.size(); ++n) {
      // For container 5 and interface 1 the tag is 5.1, which gives eth5.1, br5.1 and the address
      // 10.5.1.1. The container number becomes one part of an IPv4 address, so it must not exceed
      // 255; the tests stay below 200.
      const std::string tag = std::to_string(i) + "." + std::to_string(n);
      veths[n].name = "eth" + tag;
      veths[n].firstText = "br" + tag;
      veths[n].lastFlag = n % 2 == 0;
      veths[n].addresses = {KXBIPAddress("10." + tag + ".1", "255.255.0.0"),
                            KXBIPAddress("2001:db8::" + std::to_string(i * 10 + static_cast<int>(n)), "64")};
      veths[n].ipv4Addresses = {"10." + tag + ".254"};
      veths[n].ipv6Addresses = {"2001:db8::ff" + std::to_string(i)};
    }
    // For i % 3 == 0 the list is not set at all, so the batch also holds containers that give no
    // interfaces.
    if (!veths.empty()) c.setNetVEths(KXGEnvConfig::NetVEthList(veths));
    // Odd containers are samples. Of these 1, 5, 9 and so on have the capability on and 3, 7, 11
    // and so on have it off, so both values occur in one batch.
    if (i % 2 == 1) {
      c.setSample(KXBOptionalProperty<bool>(true));
      c.setNameServers(KXBEnvConfig::StringList({"10.0.0.53", "10.0.1.53"}));
      c.setWinsServers(KXBEnvConfig::StringList({"10.0.0.9"}));
      KXBQoS q("diskspace");
      // Differs from container to container, so a row stored under the wrong owner shows in the
      // comparison.
      q.plain.set(100 + i);
      c.setQoSes(KXBVEnvConfig::QoSSet(std::set<KXBQoS>{q}));
      c.setCapabilities(KXGEnvConfig::CapabilitySet(std::set<KXGEnvCapability>{{"NET_ADMIN", i % 4 == 1}}));
      c.setOfflineServices(KXBEnvConfig::StringSet(std::set<std::string>{"vzpp"}));
    }
    return c;
  }

  // Every row of the tables a container's refresh writes, read once.
  struct Tables {
    // The members are filled when a Tables is made, so it shows the database as it was then. It
    // must be made after the writes it is to judge.
    std::vector<BaseObject> objects = rows<BaseObject>();
    std::vector<KX_Container> containers = rows<KX_Container>();
    std::vector<NetDevice> devices = rows<NetDevice>();
    std::vector<IPAddress> addresses = rows<IPAddress>();
    std::vector<ServerIPAddress> servers = rows<ServerIPAddress>();
    std::vector<KX_NetDevice> interfaceSettings = rows<KX_NetDevice>();
    std::vector<KX_ContainerFeature> features = rows<KX_ContainerFeature>();
    std::vector<KX_TemplateContainerUsage> usages = rows<KX_TemplateContainerUsage>();
    std::vector<NetworkSettings> settings = rows<NetworkSettings>();
    std::vector<Qos> qoses = rows<Qos>();
    std::vector<Capabilities> capabilities = rows<Capabilities>();
    std::vector<OfflineService> services = rows<OfflineService>();
  };

  // Everything stored of one container, in a form that does not depend on row ids.
  static std::string stored(const Tables& t, const KXBEID& id) {
    const Guid g = guidToRDBMSGuid(id);
    std::string out;
    // Adds one column as text. The bar after each value keeps neighbours apart, so 1 and 23 do not
    // read like 12 and 3, and a column of a type not listed fails the test instead of dropping out
    // unseen.
    const auto put = [&](const ASValue& v) {
      if (v.IsNull())
        out += "NULL";
      else if (auto* i = dynamic_cast<const ASInt*>(&v))
        out += std::to_string(i->Get());
      else if (auto* l = dynamic_cast<const ASInt64*>(&v))
        out += std::to_string(l->Get());
      else if (auto* t = dynamic_cast<const ASText*>(&v))
        out += t->Get();
      else if (auto* g = dynamic_cast<const ASGuid*>(&v))
        out += rdbmsGuidToGuid(g->Get()).toString();
      else
        ADD_FAILURE() << "a column of no known type";
      out += '|';
    };
    // Columns are chosen by number. Column 0 is left out here and below, since what is put out
    // must be equal for two containers stored under different ids.
    for (const BaseObject& o : t.objects)
      if (o.id.Get() == g) for (std::size_t c : {1, 2, 3, 4}) put(o.Value(c));
    for (const KX_Container& k : t.containers)
      if (k.id.Get() == g) for (std::size_t c = 1; c < k.Size(); ++c) put(k.Value(c));
    out += "\ninterfaces:";
    for (const NetDevice& d : t.devices) {
      if (d.owner.Get() != g) continue;
      for (std::size_t c = 2; c < d.Size(); ++c) put(d.Value(c));
      // The device's row id joins the three tables to the interface but is not put out itself,
      // because it differs between two containers with the same content.
      for (const IPAddress& a : t.addresses)
        if (a.netDevice.Get() == d.id.Get()) put(a.low), put(a.mask), put(a.high), put(a.address);
      for (const ServerIPAddress& s : t.servers)
        if (s.netDevice.Get() == d.id.Get()) put(s.low), put(s.kind), put(s.high);
      for (const KX_NetDevice& s : t.interfaceSettings)
        if (s.netDevice.Get() == d.id.Get()) put(s.text1), put(s.flag);
      // Closes the interface, so an address stored under the wrong one changes the text even if
      // the container's addresses are the same in all.
      out += ';';
    }
    out += "\nrest:";
    for (const KX_ContainerFeature& f : t.features)
      if (f.container.Get() == g) for (std::size_t c : {2, 3, 4}) put(f.Value(c));
    // A version id can be compared although it is a row id, because containers with the same
    // templates share the catalogue's rows.
    for (const KX_TemplateContainerUsage& u : t.usages)
      if (u.container.Get() == g) put(u.versionId);
    for (const NetworkSettings& n : t.settings)
      if (n.owner.Get() == g) put(n.kind), put(n.value);
    for (const Qos& q : t.qoses)
      if (q.owner.Get() == g) put(q.nameId), put(q.value), put(q.limitValue);
    for (const Capabilities& c : t.capabilities)
      if (c.owner.Get() == g) put(c.name), put(c.isOn);
    for (const OfflineService& s : t.services)
      if (s.owner.Get() == g) put(s.nameId);
    // A container without any rows gives just the two headings, which the last test relies on.
    return out;
  }

  KXBTestDatabase db;
  KXGEnvUpdaterSQL updater;
  const KXBEID node{0x72, 1};
};

TEST_F(ContainerBatchTest, AFirstRefreshOfManyWritesWhatEachWrittenAloneWrites) {
  // More rows of some tables than one statement takes, and a batch of the updater's size.
  constexpr int kContainers = 200;
  std::vector<KXGEnv> together;
  for (int i = 0; i < kContainers; ++i) together.emplace_back(KXBEID(0x73, i + 1), node, KXBEnvStatus(6), config(i));
  std::vector<KXBEnvUpdater::Offer> offers;
  // The offers point into together, so they are made only after it is complete; growing the vector
  // later could move its elements and leave the pointers dangling. The flag is true for a
  // container's first refresh, as in the other tests of this class.
  for (const KXGEnv& env : together) offers.push_back({&env, true});
  EXPECT_EQ(updater.refreshMany(offers), std::vector<int>(kContainers, 0));
  // The same configs under the ids 0x74, written one by one, are what the batch under 0x73 is
  // measured against.
  for (int i = 0; i < kContainers; ++i)
    ASSERT_EQ(updater.insert(KXGEnv(KXBEID(0x74, i + 1), node, KXBEnvStatus(6), config(i))), 0);

  const Tables tables;
  for (int i = 0; i < kContainers; ++i) {
    const std::string batched = stored(tables, KXBEID(0x73, i + 1)), alone = stored(tables, KXBEID(0x74, i + 1));
    EXPECT_EQ(batched, alone) << "container " << i;
    // Two empty texts would be equal too, so the one written alone must at least contain the
    // container's name.
    EXPECT_NE(alone.find("ct" + std::to_string(i)), std::string::npos);
  }
  // Over 200 containers i % 3 runs through 66 full rounds of 0, 1 and 2, which make 198, and
  // container 199 adds 1. That is 199 interfaces, and 398 rows for the two sets.
  std::size_t interfaces = 0;
  for (int i = 0; i < kContainers; ++i) interfaces += static_cast<std::size_t>(i % 3);
  EXPECT_EQ(tables.devices.size(), 2 * interfaces);
  // Written in one go, not again one by one: a rolled-back attempt would have spent the
  // catalogue's first version ids (the first container adds its versions).
  const auto versions = rows<KX_TemplateVersion>();
  // The smallest element is read through the iterator below, which needs at least one row.
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(std::min_element(versions.begin(), versions.end(),
                             [](const auto& a, const auto& b) { return a.id.Get() < b.id.Get(); })
                ->id.Get(),
            1);
}

// The ids of the interface rows of each container, in id order.
std::map<Guid, std::vector<int>, bool (*)(const Guid&, const Guid&)> interfaceIds() {
  // The order is a plain function pointer, so it has to be handed to the constructor; a map made
  // without it would have none to call. It compares the converted ids.
  std::map<Guid, std::vector<int>, bool (*)(const Guid&, const Guid&)> ids(
      [](const Guid& a, const Guid& b) { return rdbmsGuidToGuid(a) < rdbmsGuidToGuid(b); });
  for (const NetDevice& d : rows<NetDevice>()) ids[d.owner.Get()].push_back(d.id.Get());
  // Sorted, so two lists are equal when they hold the same rows, whatever order the query gave
  // them in.
  for (auto& [owner, list] : ids) std::sort(list.begin(), list.end());
  return ids;
}

// A report that moves containers below another node: every container of the batch ends
// up as one written alone where the report puts it, and one that only moved keeps its rows
// (the same interface rows, not new ones); a refresh after that finds nothing changed.
TEST_F(ContainerBatchTest, AMoveInABatchStoresWhatAContainerWrittenAloneThereStores) {
  const KXBEID otherNode{0x72, 2};
  mirror_test::addNode(otherNode);
  // i also becomes the last part of the container's ids, so it must be different in each case.
  const struct {
    const char* what;
    int i;  // config(i): 1 or 2 interfaces
    bool moves, changes;
  } cases[] = {
      {"only moves", 1, true, false},
      {"moves and changes", 2, true, true},
      {"only changes", 4, false, true},
      {"stays as it was", 5, false, false},
  };
  // Used for the batch as well as for the containers written alone, so both sides get the same
  // content. The change is to the SLM mode and does not touch the interfaces.
  const auto finalConfig = [](const auto& c) {
    // The new variable hides the fixture's function of the same name already in its own
    // initialiser, so the call needs the class name.
    KXGEnvConfig config = ContainerBatchTest::config(c.i);
    if (c.changes) config.setSLMMode(KXBOptionalProperty<std::string>("all"));
    return config;
  };
  const auto refresh = [&](const std::vector<KXGEnv>& envs, bool fresh) {
    std::vector<KXBEnvUpdater::Offer> offers;
    for (const KXGEnv& env : envs) offers.push_back({&env, fresh});
    EXPECT_EQ(updater.refreshMany(offers), std::vector<int>(envs.size(), 0));
  };
  // first is how the containers are stored at the start, second how the next report describes
  // them: the same ids, with the other node or the changed config where the case asks for it.
  std::vector<KXGEnv> first, second;
  for (const auto& c : cases) {
    first.emplace_back(KXBEID(0x76, c.i), node, KXBEnvStatus(6), config(c.i));
    second.emplace_back(KXBEID(0x76, c.i), c.moves ? otherNode : node, KXBEnvStatus(6), finalConfig(c));
  }
  refresh(first, true);
  // Taken around the second refresh. An interface that is deleted and inserted again gets a new
  // row id, so equal lists mean that its rows were kept.
  const auto before = interfaceIds();
  refresh(second, false);
  const auto after = interfaceIds();
  for (const auto& c : cases)
    ASSERT_EQ(updater.insert(KXGEnv(KXBEID(0x77, c.i), c.moves ? otherNode : node, KXBEnvStatus(6), finalConfig(c))), 0);

  const Tables tables;
  // The parent in the environment row is compared on its own, because Tables does not read that
  // table.
  const auto environment = [](const KXBEID& id) {
    for (const Environment& e : rows<Environment>())
      if (e.id.Get() == guidToRDBMSGuid(id)) return e.parentEid.Get();
    return std::string("none");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Guid id = guidToRDBMSGuid(KXBEID(0x76, c.i));
    EXPECT_EQ(stored(tables, KXBEID(0x76, c.i)), stored(tables, KXBEID(0x77, c.i)));
    EXPECT_EQ(environment(KXBEID(0x76, c.i)), environment(KXBEID(0x77, c.i)));
    ASSERT_EQ(after.at(id).size(), static_cast<std::size_t>(c.i % 3));
    // Only the two cases with an unchanged config must keep their interface rows. For the others
    // nothing is said about the ids, only that the stored content and the number of interfaces are
    // right.
    if (!c.changes) {
      EXPECT_EQ(after.at(id), before.at(id)) << "its rows were written again";
    }
  }
  const auto written = interfaceIds();
  // The same report once more: the updater must by now know the new parents and configs, or it
  // would take them for changes again.
  refresh(second, false);
  EXPECT_EQ(interfaceIds(), written) << "a refresh of what was just written wrote it again";
}

TEST_F(ContainerBatchTest, ANewContainerThatCannotBeWrittenLeavesNoRowsAndTheOthersLand) {
  std::vector<KXGEnv> envs;
  for (int i = 0; i < 5; ++i) {
    // Container 3 is a sample without interfaces, so its setting rows are among those that must
    // not remain. The features set below replace the one that config gave it.
    KXGEnvConfig c = config(i);
    if (i == 3)  // the name does not fit its column
      c.setFeatures(KXGEnvConfig::StringMap(std::map<std::string, std::string>{{std::string(300, 'f'), "on"}}));
    envs.emplace_back(KXBEID(0x75, i + 1), node, KXBEnvStatus(6), std::move(c));
  }
  std::vector<KXBEnvUpdater::Offer> offers;
  for (const KXGEnv& env : envs) offers.push_back({&env, true});
  const std::vector<int> results = updater.refreshMany(offers);
  ASSERT_EQ(results.size(), 5u);
  // Results come in the order of the offers, and only the one at index 3 may differ from 0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)] != 0, i == 3) << i;
  EXPECT_EQ(count<KX_Container>(), 4);
  const Tables tables;
  // Index 3 has the id 4, and the two bare headings mean that none of the tables read holds a row
  // of it.
  EXPECT_EQ(stored(tables, KXBEID(0x75, 4)), "\ninterfaces:\nrest:");
  // Container 4 comes after the failing one and has one interface, eth4.0, so finding that name
  // shows that the batch went on past the failure.
  EXPECT_NE(stored(tables, KXBEID(0x75, 5)).find("eth4.0"), std::string::npos);
}

}  // namespace
}  // namespace KXG
