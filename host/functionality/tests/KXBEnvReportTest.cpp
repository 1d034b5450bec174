// Reports of environments: what is read from the text, what is refused (and why), and
// that a formatted report reads back to the same environments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxb/KXBEnvReport.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXGPackageKXTemplate.h"

namespace {

using KXB::KXBEnv;
using KXB::KXBEnvReport;

// The three entries differ in what they leave out: the first has no parent, only the second has a
// status detail and an alert, and the third has no configuration. None of the configurations
// carries a <Type>, which the test of configuration types relies on.
const char* const kReport = R"(<environments>
  <environment>
    <type>hwnode</type>
    <eid>00000000-0000-0000-0000-000000000001</eid>
    <status>6</status>
    <configuration><Name>node one</Name><_2153>taluvenco</_2153></configuration>
  </environment>
  <environment>
    <type>taluvenco</type>
    <eid>00000000-0000-0000-0000-000000000011</eid>
    <parent>00000000-0000-0000-0000-000000000001</parent>
    <status>3</status><status_detail>2</status_detail><alert>4</alert>
    <configuration><Veid>101</Veid><Addresses><Item><Address>10.0.0.2</Address></Item></Addresses></configuration>
  </environment>
  <environment>
    <type>hemiradix</type>
    <eid>00000000-0000-0000-0000-000000000012</eid>
    <parent>00000000-0000-0000-0000-000000000001</parent>
    <status>6</status>
  </environment>
</environments>)";

// Goes from the text to the environments, then through format() and parse() once more. The sizes
// are checked with ASSERT_EQ before any indexing, because a short result would otherwise be read
// past its end.
TEST(KXBEnvReportTest, ReadsEveryEnvironmentWithItsConfiguration) {
  std::vector<KXBEnv> envs;
  std::string error;
  ASSERT_EQ(0, KXBEnvReport::parse(kReport, envs, error)) << error;
  ASSERT_EQ(3u, envs.size());
  EXPECT_EQ(KXBEnv::type, envs[0].getType());
  // A missing <parent> is not an error; it shows as an id that is not valid.
  EXPECT_FALSE(envs[0].getParentEID().isValid());
  EXPECT_EQ(6, envs[0].getStatus());
  KXB::KXBEnvConfig::StringSet types;
  ASSERT_EQ(0, envs[0].getConfig().getChildTypes(types));
  EXPECT_EQ(std::set<std::string>{"taluvenco"}, types.get());

  // The report yields plain KXBEnv objects. Building a KXGEnv from one gives access to
  // getKXGConfig(), through which <Veid> is read as an integer.
  const KXG::KXGEnv ct(envs[1]);
  // The digits of an id are hexadecimal: the text ending in 0011 is 0x11, that is 17 and not 11.
  EXPECT_EQ(KXB::KXBEID(0, 0x11), ct.getEID());
  EXPECT_EQ(KXB::KXBEID(0, 1), ct.getParentEID());
  // <status> and <status_detail> are two elements in the text but one value here: 3 and 2 become
  // KXBEnvStatus(3, 2).
  EXPECT_EQ(KXB::KXBEnvStatus(3, 2), ct.getEnvStatus());
  EXPECT_EQ(4, ct.getMaxAlertType());
  int veid = 0;
  ASSERT_EQ(0, ct.getKXGConfig().getVeid(veid));
  EXPECT_EQ(101, veid);
  KXB::KXBEnvConfig::AddressList addresses;
  ASSERT_EQ(0, ct.getConfig().getAddresses(addresses));
  ASSERT_EQ(1u, addresses.get().size());
  EXPECT_EQ("10.0.0.2", addresses.get()[0].address());

  // Without a configuration element: an empty configuration, readable.
  KXB::KXBOptionalProperty<std::string> name;
  // The result 0 says the configuration could be read; that there is no name is told by the holder
  // alone. A configuration without a message would be a different case.
  EXPECT_EQ(0, envs[2].getConfig().getName(name));
  EXPECT_FALSE(name.isSpecified());

  // Formatted and read again: the same environments.
  std::vector<KXBEnv> again;
  // The formatted text is not compared with kReport, since its layout may differ. Only the
  // environments read from it have to match, in the same order.
  ASSERT_EQ(0, KXBEnvReport::parse(KXBEnvReport::format(envs), again, error)) << error;
  ASSERT_EQ(envs.size(), again.size());
  for (std::size_t i = 0; i < envs.size(); ++i) {
    EXPECT_EQ(envs[i].getType(), again[i].getType());
    EXPECT_EQ(envs[i].getEID(), again[i].getEID());
    EXPECT_EQ(envs[i].getParentEID(), again[i].getParentEID());
    EXPECT_EQ(envs[i].getEnvStatus(), again[i].getEnvStatus());
    EXPECT_EQ(envs[i].getMaxAlertType(), again[i].getMaxAlertType());
    // The message is dereferenced for each environment, so the third one needs a message too,
    // although its report entry has no <configuration>. Comparing the texts covers every element
    // of the configuration, including those without a check of their own above.
    EXPECT_EQ(envs[i].getConfig().getMessage()->toText(), again[i].getConfig().getMessage()->toText());
  }
}

// No <configuration> in kReport names a type, and the third environment has no such element at
// all, yet getType() succeeds for all three. The parser therefore has to carry the environment's
// <type> over into the configuration.
TEST(KXBEnvReportTest, AnEnvironmentsTypeIsItsConfigurationsType) {
  std::vector<KXBEnv> envs;
  std::string error;
  ASSERT_EQ(0, KXBEnvReport::parse(kReport, envs, error)) << error;
  for (const KXBEnv& env : envs) {
    KXB::KXBEnvTypeName type;
    ASSERT_EQ(0, env.getConfig().getType(type)) << env.getType().c_str();
    EXPECT_EQ(env.getType(), type);
  }
}

// Three environments cover the three cases: a filled <packages>, an empty one and none. The lists
// are returned in a map keyed by environment id, apart from the environments themselves.
TEST(KXBEnvReportTest, PackageListsAreReadPerEnvironmentAndFormattedBack) {
  const std::string text =
      "<environments><environment><type>hwnode</type><eid>00000000-0000-0000-0000-000000000001</eid>"
      "<status>6</status><packages><_1295 type=\"kx_template\"><name>centos-7</name><version>1</version>"
      "<second_flag>true</second_flag><fifth>x</fifth></_1295><_1295 type=\"rpm_package\"><name>bash</name>"
      "</_1295></packages></environment><environment><type>hwnode</type>"
      "<eid>00000000-0000-0000-0000-000000000002</eid><status>6</status><packages/></environment>"
      "<environment><type>hwnode</type><eid>00000000-0000-0000-0000-000000000003</eid><status>6</status>"
      "</environment></environments>";
  std::vector<KXBEnv> envs;
  KXBEnvReport::PackageLists packages;
  std::string error;
  ASSERT_EQ(0, KXBEnvReport::parse(text, envs, packages, error)) << error;
  ASSERT_EQ(2u, packages.size());  // the third gives none
  // at() throws for a missing key, so this also shows that an empty <packages/> has an entry,
  // unlike an environment without the element.
  EXPECT_TRUE(packages.at(KXB::KXBEID(0, 2)).empty());
  const KXB::KXBPackageList& first = packages.at(KXB::KXBEID(0, 1));
  ASSERT_EQ(2u, first.size());
  // The type attribute decides the class of the object: "kx_template" gives a
  // KXGPackageKXTemplate, while "rpm_package" gives one that fails this cast. A flag whose element
  // is absent, such as the third, reads as false.
  const auto* centos = dynamic_cast<const KXG::KXGPackageKXTemplate*>(first[0].get());
  ASSERT_NE(nullptr, centos);
  EXPECT_TRUE(centos->secondFlag);
  EXPECT_FALSE(centos->thirdFlag);
  EXPECT_EQ("x", centos->fifthText);
  EXPECT_EQ(nullptr, dynamic_cast<const KXG::KXGPackageKXTemplate*>(first[1].get()));  // not a template
  EXPECT_EQ("bash", first[1]->name);

  // Formatted: the templates read back.
  std::vector<KXBEnv> again;
  KXBEnvReport::PackageLists templates;
  // The list goes in with two packages, centos-7 and bash, and comes back with one: the package
  // that is not a template does not survive formatting. A caller can't use this round trip to
  // carry a complete package list.
  ASSERT_EQ(0, KXBEnvReport::parse(KXBEnvReport::format(envs, packages), again, templates, error)) << error;
  ASSERT_EQ(1u, templates.at(KXB::KXBEID(0, 1)).size());
  const auto* read = dynamic_cast<const KXG::KXGPackageKXTemplate*>(templates.at(KXB::KXBEID(0, 1))[0].get());
  ASSERT_NE(nullptr, read);
  EXPECT_EQ("centos-7", read->name);
  EXPECT_TRUE(read->secondFlag);
  EXPECT_EQ("x", read->fifthText);
  // The empty list keeps its entry through the round trip as well; at() would throw if formatting
  // had dropped it.
  EXPECT_TRUE(templates.at(KXB::KXBEID(0, 2)).empty());
}

// One bad package does not cost the report: parse() still returns 0 and both environments are
// kept. Of the four packages the second has a flag that is neither true nor false and the third
// has no name.
TEST(KXBEnvReportTest, APackageThatCannotBeReadIsSkippedAndNamed) {
  const std::string text =
      "<environments><environment><type>hwnode</type><eid>00000000-0000-0000-0000-000000000001</eid>"
      "<status>6</status><packages>"
      "<_1295 type=\"kx_template\"><name>centos-7</name><version>1</version></_1295>"
      "<_1295 type=\"kx_template\"><name>mysql</name><second_flag>maybe</second_flag></_1295>"
      "<_1295 type=\"kx_template\"><version>1</version><os_name>centos-7</os_name></_1295>"
      "<_1295 type=\"kx_template\"><name>debian-12</name><version>1</version></_1295>"
      "</packages></environment><environment><type>hwnode</type>"
      "<eid>00000000-0000-0000-0000-000000000002</eid><status>6</status></environment></environments>";
  std::vector<KXBEnv> envs;
  KXBEnvReport::PackageLists packages;
  std::vector<std::string> skipped;
  std::string error;
  ASSERT_EQ(0, KXBEnvReport::parse(text, envs, packages, skipped, error)) << error;
  EXPECT_EQ(2u, envs.size());
  const KXB::KXBPackageList& list = packages.at(KXB::KXBEID(0, 1));
  // The packages around the skipped ones keep their order and close up, so an index in this list
  // is not the position in the text: debian-12 is fourth there and at index 1 here.
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("centos-7", list[0]->name);
  EXPECT_EQ("debian-12", list[1]->name);
  // Positions count from 1 over all packages in the text, skipped ones included, so the two bad
  // ones are 2 and 3. Where there is no name to give, the entry says so instead.
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "environment 00000000-0000-0000-0000-000000000001: package 2 of <packages> (mysql)",
                         "environment 00000000-0000-0000-0000-000000000001: package 3 of <packages> (without <name>)"}));
}

TEST(KXBEnvReportTest, RefusesWhatIsNotAReportAndSaysWhy) {
  // A valid id shared by the rows, so that each is refused for the fault it is meant to show and
  // not for its id.
  const std::string eid = "<eid>00000000-0000-0000-0000-000000000001</eid>";
  // Each reason is a part of the message, not the whole of it. Environments are counted from 1: in
  // the row with two of them the first is good and the error names environment 2. The type
  // "sixteen-chars-xx" has 16 characters and is refused for <type>, just like a missing one. In
  // the last row each part is readable by itself, but the <Type> in the configuration contradicts
  // the environment's type.
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"<environments><environment>", "not well-formed"},
      {"<envs/>", "root is not <environments>"},
      {"<environments><environment>" + eid + "<status>6</status></environment></environments>",
       "environment 1: <type>"},
      {"<environments><environment><type>sixteen-chars-xx</type>" + eid + "<status>6</status></environment>"
       "</environments>",
       "environment 1: <type>"},
      {"<environments><environment><type>hwnode</type><eid>1</eid><status>6</status></environment></environments>",
       "environment 1: <eid>"},
      {"<environments><environment><type>hwnode</type>" + eid + "<parent>x</parent><status>6</status>"
       "</environment></environments>",
       "environment 1: <parent>"},
      {"<environments><environment><type>hwnode</type>" + eid + "<status>6</status></environment>"
       "<environment><type>hwnode</type>" + eid + "<status>six</status></environment></environments>",
       "environment 2: <status>"},
      {"<environments><environment><type>hwnode</type>" + eid + "<status>6</status><alert>a</alert>"
       "</environment></environments>",
       "environment 1: <status_detail> or <alert>"},
      {"<environments><environment><type>hemiradix</type>" + eid + "<status>6</status><configuration>"
       "<Type>taluvenco</Type></configuration></environment></environments>",
       "environment 1: <configuration> has <Type> taluvenco, the environment is a hemiradix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with one element so that a list cleared or added to before the failure would show in
    // the size.
    std::vector<KXBEnv> envs(1);
    std::string error;
    EXPECT_EQ(-1, KXBEnvReport::parse(c.text, envs, error));
    EXPECT_NE(std::string::npos, error.find(c.why)) << error;
    EXPECT_EQ(1u, envs.size());  // untouched
  }
  std::vector<KXBEnv> envs(1);
  std::string error;
  // A report without environments is valid and replaces what the vector held, going from one
  // element to none. A refused report leaves the vector as it was.
  EXPECT_EQ(0, KXBEnvReport::parse("<environments/>", envs, error));
  EXPECT_TRUE(envs.empty());
}

}  // namespace
