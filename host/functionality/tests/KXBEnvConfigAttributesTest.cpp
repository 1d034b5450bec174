// Configurations backed by messages: every attribute written by its setter reads back the
// same through its getter, absent and empty stay apart, unreadable values fail, and
// copies never see each other's writes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kxb/KXBMessage.h"
#include "kxb/KXBQoS.h"
#include "kxb/KXGEnvConfig.h"

namespace {

using KXB::KXBOptionalProperty;
using KXG::KXGEnvConfig;

// One attribute: set it on an empty configuration, then read it back and compare; and
// read it from a configuration without it.
struct AttributeCase {
  // Labels failures, and is also compared with "Veid" in the loop that runs the cases, so renaming
  // that case changes which checks it gets.
  const char* name;
  // Gives back the setter's own result, where 0 is success.
  std::function<int(KXGEnvConfig&)> set;
  std::function<bool(const KXGEnvConfig&)> readsBack;  // the value set, specified
  // Run on a configuration that has a message but lacks this attribute. It checks the return code
  // and also what became of the target.
  std::function<bool(const KXGEnvConfig&)> readsAbsent;
};

// Builds a case for an attribute that can be unspecified. The lambdas capture the member pointers
// and the value by copy, so they stay valid after this function returns. Config is the class that
// declares the accessors; a pointer to a base class member can be called on the derived
// KXGEnvConfig.
template <class T, class Config>
AttributeCase optionalCase(const char* name, int (Config::*setter)(const KXBOptionalProperty<T>&),
                           int (Config::*getter)(KXBOptionalProperty<T>&) const, T value) {
  return {name, [=](KXGEnvConfig& c) { return (c.*setter)(KXBOptionalProperty<T>(value)); },
          [=](const KXGEnvConfig& c) {
            KXBOptionalProperty<T> read;
            return (c.*getter)(read) == 0 && read.isSpecified() && read.get() == value;
          },
          [=](const KXGEnvConfig& c) {
            KXBOptionalProperty<T> read(value);  // a reused holder: absent must reset it
            // Absence is a success here: the getter returns 0, clears the specified state and puts
            // back T's default. For OnBoot the holder starts as a specified true and must end as
            // an unspecified false.
            return (c.*getter)(read) == 0 && !read.isSpecified() && read.get() == T();
          }};
}

// Builds a case for an attribute read into a bare T, which can't express "unspecified". Arg is
// separate from T so that the setter's parameter may be declared differently from the value, for
// example as a reference.
template <class T, class Config, class Arg>
AttributeCase plainCase(const char* name, int (Config::*setter)(Arg), int (Config::*getter)(T&) const, T value) {
  return {name, [=](KXGEnvConfig& c) { return (c.*setter)(value); },
          [=](const KXGEnvConfig& c) {
            T read{};
            return (c.*getter)(read) == 0 && read == value;
          },
          [=](const KXGEnvConfig& c) {
            // Starts from the case's value, so a getter that clears its target is noticed. For
            // Disabled, the call must return -1 and leave true in place; the optional getters
            // return 0 and reset instead.
            T read = value;
            return (c.*getter)(read) == -1 && read == value;
          }};
}

// Combines an IPv4 address with a dotted mask, an IPv6 address with a prefix length, an empty text
// and lists of one and two entries. The NetVEths case puts it beside a default-constructed
// interface, so filled and default items must both survive, in order.
KXG::KXGNetVEth sampleInterface() {
  KXG::KXGNetVEth veth;
  veth.name = "venet0";
  veth.addresses = {KXB::KXBIPAddress("10.0.0.2", "255.255.255.0"), KXB::KXBIPAddress("fe80::1", "64")};
  veth.firstText = "00:11:22:33:44:55";
  veth.secondText = "";
  veth.firstFlag = true;
  veth.number = 3;
  veth.ipv4Addresses = {"10.0.0.2"};
  veth.ipv6Addresses = {"fe80::1", "fe80::2"};
  veth.lastFlag = true;
  return veth;
}

// One entry has both numbers and the other only plain, so a missing value has to pass through the
// message as well.
std::set<KXB::KXBQoS> sampleQoSes() {
  KXB::KXBQoS limited("diskspace"), plain("cpuunits");
  limited.value.set(1000);
  limited.plain.set(2000);
  plain.plain.set(7);
  return {limited, plain};
}

// The second template argument must be the class that declares the accessors: naming an inherited
// member through C still yields a pointer to a member of its base, and deduction would then
// conflict with an explicit C.
std::vector<AttributeCase> allCases() {
  using C = KXGEnvConfig;
  using B = KXB::KXBEnvConfig;
  using V = KXB::KXBVEnvConfig;
  using Strings = std::vector<std::string>;
  // Several values are edge cases for the text form: Name needs escaping, Description has blanks
  // at both ends, SearchDomains is specified but empty, and one feature has an empty value.
  // Templates holds mysql twice with different versions, so neither entries nor their order may be
  // lost.
  return {
      plainCase<KXB::KXBEnvTypeName, B>("Type", &B::setType, &B::getType, KXB::KXBEnvTypeName(std::string("taluvenco"))),
      optionalCase<std::string, B>("Name", &B::setName, &B::getName, "ct 101 & <more>"),
      optionalCase<std::string, B>("Description", &B::setDescription, &B::getDescription, " spaced "),
      optionalCase<std::string, B>("Hostname", &B::setHostname, &B::getHostname, "ct101.example"),
      optionalCase<std::string, B>("Architecture", &B::setArchitecture, &B::getArchitecture, "x86_64"),
      optionalCase<KXB::KXBIPAddressList, B>(
          "Addresses", &B::setAddresses, &B::getAddresses,
          {KXB::KXBIPAddress("10.0.0.2", "255.0.0.0"), KXB::KXBIPAddress("10.0.0.1")}),
      optionalCase<Strings, B>("NameServers", &B::setNameServers, &B::getNameServers, {"10.0.0.53", "10.0.0.54"}),
      optionalCase<Strings, B>("SearchDomains", &B::setSearchDomains, &B::getSearchDomains, {}),
      optionalCase<KXB::KXBGUID, B>("BaseSampleId", &B::setBaseSampleId, &B::getBaseSampleId,
                                    KXB::KXBGUID(0x0123456789abcdefULL, 42)),
      optionalCase<std::set<KXB::KXBQoS>, V>("QoSes", &V::setQoSes, &V::getQoSes, sampleQoSes()),
      plainCase<bool, V>("Disabled", &V::setDisabled, &V::getDisabled, true),
      optionalCase<std::set<std::string>, V>("OfflineServices", &V::setOfflineServices, &V::getOfflineServices,
                                             {"vzpp", "ssh"}),
      optionalCase<bool, C>("Sample", &C::setSample, &C::getSample, false),
      plainCase<int, C>("Veid", &C::setVeid, &C::getVeid, 101),
      optionalCase<bool, C>("OfflineManagement", &C::setOfflineManagement, &C::getOfflineManagement, true),
      optionalCase<bool, C>("OnBoot", &C::setOnBoot, &C::getOnBoot, true),
      optionalCase<std::string, C>("OriginSample", &C::setOriginSample, &C::getOriginSample, "basic"),
      optionalCase<std::string, C>("VERootVar", &C::setVERootVar, &C::getVERootVar, "/vz/root/$VEID"),
      optionalCase<std::string, C>("VEPrivateVar", &C::setVEPrivateVar, &C::getVEPrivateVar, "/vz/private/$VEID"),
      optionalCase<bool, C>("AllowReboot", &C::setAllowReboot, &C::getAllowReboot, false),
      optionalCase<std::string, C>("SLMMode", &C::setSLMMode, &C::getSLMMode, "all"),
      optionalCase<std::string, C>("NetfilterMode", &C::setNetfilterMode, &C::getNetfilterMode, "full"),
      optionalCase<std::vector<KXG::KXGNetVEth>, C>("NetVEths", &C::setNetVEths, &C::getNetVEths,
                                                     {sampleInterface(), KXG::KXGNetVEth()}),
      optionalCase<std::map<std::string, std::string>, C>("Features", &C::setFeatures, &C::getFeatures,
                                                          {{"nfs", "on"}, {"sysfs", ""}}),
      optionalCase<std::map<std::string, std::string>, C>("DevNodes", &C::setDevNodes, &C::getDevNodes,
                                                          {{"net/tun", "rw"}}),
      optionalCase<Strings, C>("WinsServers", &C::setWinsServers, &C::getWinsServers, {"10.0.0.9"}),
      optionalCase<std::set<KXG::KXGEnvCapability>, C>(
          "Capabilities", &C::setCapabilities, &C::getCapabilities,
          {KXG::KXGEnvCapability("net_admin", true), KXG::KXGEnvCapability("sys_time", false)}),
      optionalCase<KXG::KXGTemplate, C>("OsTemplate", &C::setOsTemplate, &C::getOsTemplate,
                                        KXG::KXGTemplate("centos-7-x86_64", "20200101")),
      optionalCase<std::vector<KXG::KXGTemplate>, C>(
          "Templates", &C::setTemplates, &C::getTemplates,
          {KXG::KXGTemplate("mysql", "5.7"), KXG::KXGTemplate("mysql", "5.6"), KXG::KXGTemplate("php", "")}),
  };
}

// Takes each case through three stages: set and read directly, read again after a trip through
// text, then read from a configuration that lacks the attribute.
TEST(KXBEnvConfigAttributesTest, EveryAttributeReadsBackWhatWasSetAndAbsentIsUnspecified) {
  for (const AttributeCase& c : allCases()) {
    SCOPED_TRACE(c.name);
    KXGEnvConfig config;
    // A failed set ends the whole test, since the reads after it would mean nothing.
    ASSERT_EQ(0, c.set(config));
    EXPECT_TRUE(c.readsBack(config));
    // Through the text form and back: what a report file carries.
    auto reread = std::make_unique<KXB::KXBMessage>();
    // The indented form puts white space between elements, which must not leak into the values,
    // while the blanks inside Description must stay.
    ASSERT_EQ(0, reread->fromText(config.getMessage()->toText(KXB::KXBMessage::TextIndent)));
    EXPECT_TRUE(c.readsBack(KXGEnvConfig(KXB::KXBVEnvConfig(std::move(reread)))));

    KXGEnvConfig other;
    // Setting Veid gives the configuration a message. Without one the getters return -1, and the
    // optional cases, which expect 0 for an absent attribute, would fail.
    ASSERT_EQ(0, other.setVeid(7));  // a message, without this attribute (but Veid's own case)
    // For Veid itself the attribute is present: getVeid would return 0 and read 7, where the plain
    // case expects -1 and an untouched 101.
    if (std::string(c.name) != "Veid") {
      EXPECT_TRUE(c.readsAbsent(other));
    }
  }
}

// Having no message differs from having one that lacks the attribute: here even the optional
// getters return -1 and keep the old value instead of resetting it.
TEST(KXBEnvConfigAttributesTest, WithoutMessageEveryGetterFailsAndLeavesItsTarget) {
  const KXGEnvConfig config;
  KXBOptionalProperty<std::string> name(std::string("kept"));
  EXPECT_EQ(-1, config.getName(name));
  EXPECT_EQ("kept", name.get());
  int veid = 5;
  EXPECT_EQ(-1, config.getVeid(veid));
  EXPECT_EQ(5, veid);
  KXB::KXBOS os("kept", nullptr, nullptr, nullptr);
  EXPECT_EQ(-1, config.getOS(os));
  EXPECT_EQ("kept", os.platform.get());
}

TEST(KXBEnvConfigAttributesTest, OsKeepsUnspecifiedTextsApartFromEmptyOnes) {
  KXGEnvConfig config;
  KXB::KXBOS os;
  // Creates the message, so that getOS reports absent texts with 0 rather than failing.
  EXPECT_EQ(0, config.setName(std::string("n")));
  ASSERT_EQ(0, config.getOS(os));  // absent: all four unspecified
  EXPECT_FALSE(os.platform.isSpecified() || os.name.isSpecified() || os.third.isSpecified() ||
               os.fourth.isSpecified());
  // A null pointer stands for an unspecified text and "" for a specified empty one; both must come
  // back as they were given.
  ASSERT_EQ(0, config.setOS(KXB::KXBOS("Linux", "", nullptr, "7")));
  ASSERT_EQ(0, config.getOS(os));
  EXPECT_EQ("Linux", os.platform.get());
  EXPECT_TRUE(os.name.isSpecified());
  EXPECT_EQ("", os.name.get());
  EXPECT_FALSE(os.third.isSpecified());
  EXPECT_EQ("7", os.fourth.get());
}

TEST(KXBEnvConfigAttributesTest, UnreadableValuesFailAndUnspecifiedSettersRemove) {
  auto message = std::make_unique<KXB::KXBMessage>();
  // Parsing succeeds although three of the values are unusable: a bad value fails only in the
  // getter that reads it, so Sample stays readable beside them.
  ASSERT_EQ(0, message->fromText("<configuration><Veid>ten</Veid><OnBoot>maybe</OnBoot><Sample>1</Sample>"
                                 "<Type>far-too-long-for-a-type</Type></configuration>"));
  KXGEnvConfig config{KXB::KXBVEnvConfig(std::move(message))};
  int veid = 3;
  EXPECT_EQ(-1, config.getVeid(veid));
  EXPECT_EQ(3, veid);
  // Holds true beforehand to show that a value which can't be read leaves the target alone, unlike
  // an absent one, which resets it.
  KXBOptionalProperty<bool> onBoot(true);
  EXPECT_EQ(-1, config.getOnBoot(onBoot));
  EXPECT_TRUE(onBoot.get());
  KXB::KXBEnvTypeName type;
  EXPECT_EQ(-1, config.getType(type));
  KXBOptionalProperty<bool> sample;
  ASSERT_EQ(0, config.getSample(sample));
  EXPECT_TRUE(sample.isSpecified() && sample.get());  // "1" reads as true

  // An unspecified property passed to a setter removes the attribute. The search of the text below
  // confirms that the element itself is gone and not merely emptied.
  ASSERT_EQ(0, config.setSample(KXBOptionalProperty<bool>()));
  ASSERT_EQ(0, config.getSample(sample));
  EXPECT_FALSE(sample.isSpecified());
  EXPECT_EQ(std::string::npos, config.getMessage()->toText().find("Sample"));
}

TEST(KXBEnvConfigAttributesTest, CopiesShareUntilOneWritesThenStayApart) {
  KXGEnvConfig original;
  ASSERT_EQ(0, original.setVeid(101));
  KXGEnvConfig copy = original;
  // Compares the message pointers, not their contents: copying the configuration does not copy the
  // message.
  EXPECT_EQ(original.getMessage(), copy.getMessage());  // shared until a write
  ASSERT_EQ(0, copy.setVeid(202));
  // The write gave the copy a message of its own, so the original still reads 101 while the copy
  // reads 202.
  EXPECT_NE(original.getMessage(), copy.getMessage());
  int veid = 0;
  ASSERT_EQ(0, original.getVeid(veid));
  EXPECT_EQ(101, veid);
  ASSERT_EQ(0, copy.getVeid(veid));
  EXPECT_EQ(202, veid);

  // A wrapper made from a virtual configuration is a copy too.
  const KXB::KXBVEnvConfig& virtualConfig = original;
  // Built from a base class reference to the original, it must also detach on its first write, or
  // OnBoot would appear in the original.
  KXGEnvConfig wrapped(virtualConfig);
  ASSERT_EQ(0, wrapped.setOnBoot(KXBOptionalProperty<bool>(true)));
  KXBOptionalProperty<bool> onBoot;
  ASSERT_EQ(0, original.getOnBoot(onBoot));
  EXPECT_FALSE(onBoot.isSpecified());
}

TEST(KXBEnvConfigAttributesTest, ChildTypesWrittenReadBackIncludingAnEmptyList) {
  KXGEnvConfig config;
  KXB::KXBEnvConfig::StringSet types;
  ASSERT_EQ(0, config.setStringListAttr(KXB::KXBEnvConfig::StringSet(), 77));  // nothing to remove: no message
  EXPECT_FALSE(config.hasMessage());
  ASSERT_EQ(0, config.setChildTypes({"hemiradix", "taluvenco"}));
  ASSERT_EQ(0, config.getChildTypes(types));
  EXPECT_EQ((std::set<std::string>{"hemiradix", "taluvenco"}), types.get());
  // An empty list is still a specified one and must read back that way. Only the unspecified
  // StringSet passed to setStringListAttr further down takes the element away.
  ASSERT_EQ(0, config.setChildTypes({}));
  ASSERT_EQ(0, config.getChildTypes(types));
  EXPECT_TRUE(types.isSpecified());
  EXPECT_TRUE(types.get().empty());
  ASSERT_EQ(0, config.setStringListAttr(KXB::KXBEnvConfig::StringSet(), KXB::KXBEnvConfig::kChildTypesElement));
  ASSERT_EQ(0, config.getChildTypes(types));
  EXPECT_FALSE(types.isSpecified());
}

// The accepted forms are "value", "value:plain" and ":plain". A text that fails must change
// neither number, even when its first part is a good number, as in "1:".
TEST(KXBEnvConfigAttributesTest, QoSTextForms) {
  const struct {
    const char* text;
    int rc;
    bool hasValue;
    // The value column counts only where hasValue is true. The plain column is compared in every
    // case.
    std::int64_t value, plain;
  } cases[] = {
      {"100", 0, true, 100, 0},      {"100:200", 0, true, 100, 200}, {":5", 0, false, 0, 5},
      {"-1:-2", 0, true, -1, -2},    {"", -1, false, 0, 9},          {"1x", -1, false, 0, 9},
      {"1:", -1, false, 0, 9},       {":", -1, false, 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KXB::KXBQoS qos("cpu");
    // Set beforehand to tell a reset from an untouched field: "100" succeeds and brings plain to
    // 0, ":5" makes it 5, and "1x" fails and leaves the 9.
    qos.plain.set(9);
    EXPECT_EQ(c.rc, qos.fromString(c.text));
    EXPECT_EQ(c.hasValue, qos.value.isSpecified());
    if (c.hasValue) {
      EXPECT_EQ(c.value, qos.value.get());
    }
    EXPECT_EQ(c.plain, qos.plain.get());
    // Only a successful parse is written out and read again. The second object starts without the
    // 9, so equality shows that toString carried everything the comparison looks at.
    if (c.rc == 0) {
      KXB::KXBQoS back("cpu");
      EXPECT_EQ(0, back.fromString(qos.toString()));
      EXPECT_EQ(qos, back);
    }
  }
}

}  // namespace
