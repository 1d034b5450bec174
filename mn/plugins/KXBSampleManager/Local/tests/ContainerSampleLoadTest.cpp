// Container samples read back from the mirror's rows: a sample written by the mirror's
// own updater comes back whole, with readable addresses; rows written by hand cover what
// the updater never writes (ignored setting types, duplicate features, templates of
// neither kind, missing rows).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MirrorRowInsert.h"
#include "MirrorUpdaters.h"
#include "SampleLoaders.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSchema.h"
#include "kxb/KXBTestDatabase.h"
#include "kxb/KXGEnv.h"
#include "kxb/RdbmsGuid.h"
#include "schema/mirror/Environment.h"
#include "schema/mirror/KX_ApplicationTemplate.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_ContainerFeature.h"
#include "schema/mirror/KX_OSTemplate.h"
#include "schema/mirror/KX_Template.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "schema/mirror/KX_TemplateVersion.h"
#include "schema/mirror/NetworkSettings.h"
#include "schema/mirror/Qos.h"
#include "schema/objects/BaseObject.h"
#include "sqbind/ASCursor.h"

namespace KXB::SampleLoaders {
namespace {

using KXG::KXGEnvConfig;

using sample_test::insertRow;

// Each test stores a sample through the container updater, may add or delete rows by hand, and
// loads it back in the two steps of a real load, the container row and then the rest. gtest builds
// a new fixture for each test, so no rows are handed on through these members. db is declared
// before updaters and so exists before them and outlives them.
class ContainerSampleLoadTest : public ::testing::Test {
 protected:
  // The least the tests store. It has no QoS, capabilities, interfaces or name servers, and the
  // second test relies on that when it checks what stays unspecified.
  static KXGEnvConfig baseConfig() {
    KXGEnvConfig c;
    c.setSample(KXBOptionalProperty<bool>(true));
    c.setName(KXBOptionalProperty<std::string>("ct-sample"));
    c.setOS(KXBOS("Linux", "centos-7", nullptr, nullptr));
    c.setArchitecture(KXBOptionalProperty<std::string>("X86_64"));
    c.setOsTemplate(KXBOptionalProperty<KXG::KXGTemplate>(KXG::KXGTemplate("centos-7", "20240101")));
    return c;
  }
  // A failed ASSERT_EQ leaves only this function: the test is marked failed, but its next line
  // still runs.
  void store(const KXGEnvConfig& config) {
    ASSERT_EQ(updaters.of(KXG::KXGEnv::type)->insert(KXG::KXGEnv(KXBEID(sample), KXBEID(KXBSchema::physicalRootId()), KXBEnvStatus(1), config)), 0);
  }
  // -2 sets a container row that was not found apart from the result of loadContainerConfig, so a
  // test that expects -1 can't pass for the wrong reason.
  int load(KXBEnvSample& out) {
    KX_Container row;
    if (loadContainerRow(row, sample) != 0) return -2;
    return loadContainerConfig(row, &out);
  }
  // The reference points into the configuration that s holds, so s has to outlive it.
  static const KXGEnvConfig& loaded(const KXBEnvSample& s) { return *std::dynamic_pointer_cast<KXGEnvConfig>(s.config); }

  KXBTestDatabase db;
  sample_test::MirrorUpdaters updaters;
  const KXBGUID sample{0x6b, 0x20};
};

// Fills the configuration widely, stores it and compares what comes back. The root path and the
// veid are set only to show that they do not come back, since they belong to a running container.
TEST_F(ContainerSampleLoadTest, ASampleTheMirrorWroteComesBackWhole) {
  KXGEnvConfig c = baseConfig();
  c.setOnBoot(KXBOptionalProperty<bool>(true));
  c.setOriginSample(KXBOptionalProperty<std::string>("origin"));
  c.setSLMMode(KXBOptionalProperty<std::string>("all"));
  c.setVERootVar(KXBOptionalProperty<std::string>("/vz/root/101"));  // a running container's own
  c.setVeid(101);
  // One QoS has both a value and a plain number, the other only the plain one, so an absent value
  // can be told from a stored one.
  KXBQoS limited("diskspace");
  limited.value = 100;
  limited.plain.set(200);
  KXBQoS plain("cpuunits");
  plain.plain.set(1000);
  c.setQoSes(KXBVEnvConfig::QoSSet(std::set<KXBQoS>{limited, plain}));
  // One capability is on and one off: a load that kept only the names, or only those switched on,
  // would fail.
  c.setCapabilities(KXGEnvConfig::CapabilitySet(std::set<KXG::KXGEnvCapability>{{"NET_ADMIN", true}, {"SYS_TIME", false}}));
  KXG::KXGNetVEth veth;
  veth.name = "venet0";
  veth.firstText = "bridge0";
  veth.secondText = "00:11:22:33:44:55";
  veth.firstFlag = true;
  veth.number = 3;
  veth.lastFlag = true;
  // 254 and fe are bytes above 127, which would show a step that took address bytes as signed. Two
  // addresses per family also check the order.
  veth.ipv4Addresses = {"10.0.0.254", "192.168.1.7"};
  veth.ipv6Addresses = {"2001:db8::fe", "::1"};
  c.setNetVEths(KXGEnvConfig::NetVEthList(std::vector<KXG::KXGNetVEth>{veth}));
  c.setNameServers(KXBEnvConfig::StringList({"10.0.0.53", "10.0.0.54"}));
  c.setSearchDomains(KXBEnvConfig::StringList({"example.org"}));
  c.setWinsServers(KXBEnvConfig::StringList({"10.0.0.9"}));
  // The empty value of ipip is deliberate: the feature has to come back with an empty text and not
  // be dropped.
  c.setFeatures(KXGEnvConfig::StringMap(std::map<std::string, std::string>{{"nfs", "on"}, {"ipip", ""}}));
  c.setDevNodes(KXGEnvConfig::StringMap(std::map<std::string, std::string>{{"fuse", "rw"}}));
  c.setOfflineServices(KXBEnvConfig::StringSet(std::set<std::string>{"vzpp"}));
  store(c);

  KXBEnvSample s;
  ASSERT_EQ(load(s), 0);
  EXPECT_EQ(s.guid, sample);
  const KXGEnvConfig& back = loaded(s);
  KXGEnvConfig::OptBool onBoot;
  ASSERT_EQ(back.getOnBoot(onBoot), 0);
  EXPECT_EQ(onBoot.get(), true);
  KXGEnvConfig::OptString text;
  ASSERT_EQ(back.getOriginSample(text), 0);
  EXPECT_EQ(text.get(), "origin");
  ASSERT_EQ(back.getSLMMode(text), 0);
  EXPECT_EQ(text.get(), "all");
  // text still holds "all" from the getter before, so the check below also fails if this getter
  // leaves its argument alone.
  ASSERT_EQ(back.getVERootVar(text), 0);
  EXPECT_FALSE(text.isSpecified());
  int veid = 0;
  // An unset veid makes its getter fail, unlike the optional properties above, whose getters
  // return 0 and give an unspecified value.
  EXPECT_NE(back.getVeid(veid), 0);

  // baseConfig sets no type. The type found here depends on the sample's Environment row, as the
  // last test shows by deleting that row.
  KXBEnvTypeName type;
  ASSERT_EQ(back.getType(type), 0);
  EXPECT_EQ(type, KXG::KXGEnv::type);
  KXBVEnvConfig::QoSSet qoses;
  ASSERT_EQ(back.getQoSes(qoses), 0);
  EXPECT_EQ(qoses.get(), (std::set<KXBQoS>{limited, plain}));
  // Checks the value of each QoS by itself, whatever the equality used above compares: present for
  // diskspace, absent for cpuunits.
  for (const KXBQoS& q : qoses.get()) EXPECT_EQ(q.value.isSpecified(), q.name == "diskspace") << q.name;
  KXGEnvConfig::CapabilitySet capabilities;
  ASSERT_EQ(back.getCapabilities(capabilities), 0);
  EXPECT_EQ(capabilities.get(), (std::set<KXG::KXGEnvCapability>{{"NET_ADMIN", true}, {"SYS_TIME", false}}));

  KXGEnvConfig::NetVEthList interfaces;
  ASSERT_EQ(back.getNetVEths(interfaces), 0);
  ASSERT_EQ(interfaces.get().size(), 1u);
  const KXG::KXGNetVEth& i = interfaces.get()[0];
  EXPECT_EQ(i.name, "venet0");
  EXPECT_EQ(i.firstText, "bridge0");
  EXPECT_EQ(i.secondText, "00:11:22:33:44:55");
  EXPECT_TRUE(i.firstFlag);
  EXPECT_TRUE(i.lastFlag);
  // Addresses come back as readable texts of their own family.
  EXPECT_EQ(i.ipv4Addresses, (std::vector<std::string>{"10.0.0.254", "192.168.1.7"}));
  EXPECT_EQ(i.ipv6Addresses, (std::vector<std::string>{"2001:db8::fe", "::1"}));

  KXBEnvConfig::StringList list;
  ASSERT_EQ(back.getNameServers(list), 0);
  EXPECT_EQ(list.get(), (std::vector<std::string>{"10.0.0.53", "10.0.0.54"}));
  ASSERT_EQ(back.getSearchDomains(list), 0);
  EXPECT_EQ(list.get(), (std::vector<std::string>{"example.org"}));
  ASSERT_EQ(back.getWinsServers(list), 0);
  EXPECT_EQ(list.get(), (std::vector<std::string>{"10.0.0.9"}));
  KXGEnvConfig::StringMap map;
  ASSERT_EQ(back.getFeatures(map), 0);
  EXPECT_EQ(map.get(), (std::map<std::string, std::string>{{"nfs", "on"}, {"ipip", ""}}));
  ASSERT_EQ(back.getDevNodes(map), 0);
  EXPECT_EQ(map.get(), (std::map<std::string, std::string>{{"fuse", "rw"}}));
  KXBOptionalProperty<KXG::KXGTemplate> osTemplate;
  ASSERT_EQ(back.getOsTemplate(osTemplate), 0);
  EXPECT_EQ(osTemplate.get(), KXG::KXGTemplate("centos-7", "20240101"));
  KXBEnvConfig::StringSet services;
  ASSERT_EQ(back.getOfflineServices(services), 0);
  EXPECT_EQ(services.get(), (std::set<std::string>{"vzpp"}));
}

// Stores the bare configuration, adds rows by hand and checks which properties stay unspecified
// and which are given although empty.
TEST_F(ContainerSampleLoadTest, WhatASampleLacksStaysUnspecifiedButFeaturesAreGiven) {
  store(baseConfig());
  // What the updater never writes: a setting of an ignored type and one without type.
  for (const int kind : {2, -1}) {
    NetworkSettings row;
    row.owner = guidToRDBMSGuid(sample);
    // The -1 is never stored; it leaves kind unset. If either row were taken for a listed setting,
    // one of the three list checks below would fail.
    if (kind >= 0) row.kind = kind;
    row.value = "ignored";
    insertRow(row);
  }
  // Two features of one name: the first read wins; one without value reads empty.
  for (const char* value : {"first", "second"}) {
    // The two rows differ in value only. "first" is inserted first and is the one the expected map
    // keeps.
    KX_ContainerFeature row;
    row.container = guidToRDBMSGuid(sample);
    row.kind = 37;
    row.name = "twice";
    row.value = value;
    insertRow(row);
  }
  // value is left unset here, not set to an empty text, and still has to read as "".
  KX_ContainerFeature noValue;
  noValue.container = guidToRDBMSGuid(sample);
  noValue.kind = 37;
  noValue.name = "bare";
  insertRow(noValue);

  KXBEnvSample s;
  ASSERT_EQ(load(s), 0);
  const KXGEnvConfig& back = loaded(s);
  KXBVEnvConfig::QoSSet qoses;
  ASSERT_EQ(back.getQoSes(qoses), 0);
  EXPECT_FALSE(qoses.isSpecified());
  KXGEnvConfig::CapabilitySet capabilities;
  ASSERT_EQ(back.getCapabilities(capabilities), 0);
  EXPECT_FALSE(capabilities.isSpecified());
  KXGEnvConfig::NetVEthList interfaces;
  ASSERT_EQ(back.getNetVEths(interfaces), 0);
  EXPECT_FALSE(interfaces.isSpecified());
  KXBEnvConfig::StringList list;
  for (auto getter : {&KXBEnvConfig::getNameServers, &KXBEnvConfig::getSearchDomains}) {
    ASSERT_EQ((back.*getter)(list), 0);
    EXPECT_FALSE(list.isSpecified());
  }
  ASSERT_EQ(back.getWinsServers(list), 0);
  EXPECT_FALSE(list.isSpecified());
  KXGEnvConfig::StringMap map;
  ASSERT_EQ(back.getFeatures(map), 0);
  EXPECT_EQ(map.get(), (std::map<std::string, std::string>{{"twice", "first"}, {"bare", ""}}));
  // No device node was stored, yet the map is specified and empty, while QoS, capabilities and
  // interfaces stay unspecified. map held the two features before, so the check for empty also
  // shows that they were replaced.
  ASSERT_EQ(back.getDevNodes(map), 0);
  EXPECT_TRUE(map.isSpecified());
  EXPECT_TRUE(map.get().empty());
}

// Sorts templates by the lists they stand in: application only, neither, and both. The sample also
// uses centos-7 from baseConfig, so two OS templates compete for the one property.
TEST_F(ContainerSampleLoadTest, TemplatesOfNeitherKindAreLeftOutAndOneOfBothIsTheOSTemplate) {
  store(baseConfig());
  // Three more templates used by the sample: an application template, one of neither
  // kind, and one that is in both lists (and so an OS template, read after the first).
  int centos = 0;
  {
    KXBRdbmsTran tran;
    KX_Template t;
    ASCursor cursor(*tran);
    // The updater has stored centos-7 with the sample. Its id is needed below as the OS template
    // of an application template that is not one itself.
    cursor.Filter().Project({t.Attr(t.id)}).Where(t.Attr(t.name) == "centos-7");
    ASSERT_TRUE(cursor.Fetch());
    centos = t.id.Get();
  }
  // Writes a template from the parent row down: the template, its version, its row in either list,
  // and the sample's use of it. Each insert id is taken before the next insert, and the usage row
  // names the version, not the template.
  auto addTemplate = [&](const std::string& name, bool os, bool application) {
    KX_Template t;
    t.name = name;
    t.flags = 0;
    KXBRdbmsTran tran;
    tran->Insert(t);
    const int templateId = static_cast<int>(tran->GetInsertId());
    KX_TemplateVersion v;
    v.templateId = templateId;
    v.version = "1.0";
    tran->Insert(v);
    const int versionId = static_cast<int>(tran->GetInsertId());
    if (os) {
      KX_OSTemplate o;
      o.templateId = templateId;
      o.complete = 1;
      tran->Insert(o);
    }
    if (application) {
      KX_ApplicationTemplate a;
      a.templateId = templateId;
      // A template in both lists names itself as its OS template; "php" names centos-7.
      a.osTemplateId = os ? templateId : centos;
      tran->Insert(a);
    }
    KX_TemplateContainerUsage u;
    u.container = guidToRDBMSGuid(sample);
    u.versionId = versionId;
    tran->Insert(u);
    tran.commit();
  };
  // The order of these calls matters: "both" has to come after centos-7 to be the last OS template
  // read.
  addTemplate("php", false, true);
  addTemplate("stray", false, false);
  addTemplate("both", true, true);

  KXBEnvSample s;
  ASSERT_EQ(load(s), 0);
  KXGEnvConfig::TemplateList templates;
  ASSERT_EQ(loaded(s).getTemplates(templates), 0);
  // Only "php" is listed: "stray" is in neither list, and "both" counts as an OS template although
  // it is in the application list too.
  EXPECT_EQ(templates.get(), (std::vector<KXG::KXGTemplate>{{"php", "1.0"}}));
  KXBOptionalProperty<KXG::KXGTemplate> osTemplate;
  ASSERT_EQ(loaded(s).getOsTemplate(osTemplate), 0);
  EXPECT_EQ(osTemplate.get(), KXG::KXGTemplate("both", "1.0"));  // the last OS template read
}

// Shows what a caller holds after a failed load: the guid and a configuration are there, but the
// type is missing.
TEST_F(ContainerSampleLoadTest, AMissingEnvironmentFailsWithTheConfigurationAttachedButWithoutType) {
  store(baseConfig());
  {
    // Only the Environment row goes. The container row stays, so load gets past its first step and
    // the -1 comes from loadContainerConfig.
    KXBRdbmsTran tran;
    Environment environment;
    environment.id = guidToRDBMSGuid(sample);
    tran->Delete(environment);
    tran.commit();
  }
  KXBEnvSample s;
  EXPECT_EQ(load(s), -1);
  EXPECT_EQ(s.guid, sample);
  // An assertion and not an expectation, because loaded() below dereferences the configuration.
  ASSERT_NE(s.config, nullptr);
  KXBEnvTypeName type;
  EXPECT_NE(loaded(s).getType(type), 0);

  // The base object is found; a container row is not found for an id that has none.
  BaseObject object;
  // The lookup also filters by the sample type, so finding the row shows that the updater stored
  // the object as a sample.
  EXPECT_EQ(loadTemplateBaseObject(object, sample), 0);
  EXPECT_EQ(object.name.Get(), "ct-sample");
  KX_Container row;
  // The physical root is the parent that store gives the sample; it has no container row of its
  // own.
  EXPECT_NE(loadContainerRow(row, KXBSchema::physicalRootId()), 0);
}

}  // namespace
}  // namespace KXB::SampleLoaders
