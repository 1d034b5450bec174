// The compatibility rules on environments held by a cache of the test's own (its empty
// factory mirrors nothing): type and architecture for machines, the "Mac OS X" node rule,
// platform and OS name for containers, and missing properties.
#include <gtest/gtest.h>

#include <optional>

#include "TemplateCompatibility.h"
#include "kxb/KXBEnvFactory.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"

namespace KXB::TemplateCompatibility {
namespace {

using KXG::KXGEnv;
using KXN::KXNEnv;
using Text = std::optional<std::string>;

// An empty type or an absent architecture calls no setter, so that property stays unspecified.
// setOS is called in every case, with a null pointer for an absent platform or name; an OS name of
// "" is passed on as text, which lets a case tell it from no name.
KXBVEnvConfig config(const KXBEnvTypeName& type, Text arch, Text platform, Text osName = std::nullopt) {
  KXBVEnvConfig c;
  if (!type.empty()) c.setType(type);
  if (arch) c.setArchitecture(*arch);
  c.setOS(KXBOS(platform ? platform->c_str() : nullptr, osName ? osName->c_str() : nullptr, nullptr, nullptr));
  return c;
}

// One template against one environment, and whether it suits it.
struct Case {
  const char* what;
  KXBVEnvConfig sample;
  KXBEID eid;
  bool fits;
};

class TemplateCompatibilityTest : public ::testing::Test {
 protected:
  // Stores an environment under a newly generated id and returns that id, for use in a case or as
  // another environment's parent. The parent is not looked up here, so it may name an environment
  // that the cache does not hold.
  KXBEID add(const KXBEnvTypeName& type, const KXBEID& parent, KXBVEnvConfig c) {
    KXBEID eid;
    eid.generate();
    cache.putEnv(KXBEnv(type, eid, parent, KXBEnvStatus(), std::move(c)));
    return eid;
  }
  KXBEID node(const std::string& platform) { return add(KXBEnv::type, EID_INVALID, config(KXBEnv::type, "x86_64", platform)); }

  // Declared before the cache, which takes its address: members are built in this order and
  // destroyed in reverse.
  KXBEnvFactory factory;
  KXBEnvCache cache{&factory};
};

TEST_F(TemplateCompatibilityTest, VersionNeedsAllThreeProperties) {
  KXBVtVersion v;
  makeVtVersion(config(KXNEnv::type, "x86_64", "Linux"), v);
  EXPECT_EQ(v.vtOs, "Linux");
  EXPECT_EQ(v.vtArch, "x86_64");
  EXPECT_EQ(v.vtType, KXNEnv::type.c_str());
  for (const KXBVEnvConfig& partial : {config(KXNEnv::type, std::nullopt, "Linux"), config(KXNEnv::type, "x86_64", std::nullopt),
                                       config(KXBEnvTypeName(), "x86_64", "Linux")}) {
    KXBVtVersion empty;
    makeVtVersion(partial, empty);
    // The joined text is empty only when all three fields are, so a partial configuration must not
    // leave behind the fields it does have.
    EXPECT_EQ(empty.vtOs + empty.vtArch + empty.vtType, "");
  }
}

TEST_F(TemplateCompatibilityTest, MachinesMatchTypeAndArchitectureAndTheMacNodeRule) {
  // The capitals show that the node's platform is compared without regard to case: the "Mac OS X"
  // template must still fit the machine on this node.
  const KXBEID linuxNode = node("Linux"), macNode = node("MAC OS X");
  const KXBEID onLinux = add(KXNEnv::type, linuxNode, config(KXNEnv::type, "X86_64", "Windows"));
  const KXBEID onMac = add(KXNEnv::type, macNode, config(KXNEnv::type, "x86_64", "Mac OS X"));
  // Generated but not put in the cache, so the node rule has no platform to check and lets the Mac
  // template through.
  KXBEID unknownNode;
  unknownNode.generate();
  const KXBEID onUnknown = add(KXNEnv::type, unknownNode, config(KXNEnv::type, "x86_64", "Linux"));
  const KXBEID noArch = add(KXNEnv::type, linuxNode, config(KXNEnv::type, std::nullopt, "Linux"));
  KXBEID absent;
  absent.generate();

  // The Mac rule needs the exact spelling in the template: against onLinux, "Mac OS X" is refused
  // while "mac os x" passes as an ordinary platform. A missing architecture matches a missing one,
  // but not "X86_64".
  const Case cases[] = {
      {"OS aside, architecture case aside", config(KXNEnv::type, "x86_64", "Linux"), onLinux, true},
      {"other architecture", config(KXNEnv::type, "arm64", "Linux"), onLinux, false},
      {"other type", config(KXGEnv::type, "x86_64", "Linux"), onLinux, false},
      {"Mac template on a Mac node", config(KXNEnv::type, "x86_64", "Mac OS X"), onMac, true},
      {"Mac template on a Linux node", config(KXNEnv::type, "x86_64", "Mac OS X"), onLinux, false},
      {"Mac template, node unknown", config(KXNEnv::type, "x86_64", "Mac OS X"), onUnknown, true},
      {"other spelling is no Mac template", config(KXNEnv::type, "x86_64", "mac os x"), onLinux, true},
      {"template without architecture", config(KXNEnv::type, std::nullopt, "Linux"), onLinux, false},
      {"both without architecture", config(KXNEnv::type, std::nullopt, "Linux"), noArch, true},
      {"machine not in the cache", config(KXNEnv::type, "x86_64", "Linux"), absent, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isVmSampleCompatible(c.sample, c.eid, cache), c.fits) << c.what;
}

TEST_F(TemplateCompatibilityTest, ContainersMatchPlatformAndTheNamedOS) {
  const KXBEID hn = node("Linux");
  const KXBEID ubuntu = add(KXGEnv::type, hn, config(KXGEnv::type, "x86_64", "Linux", "ubuntu"));
  const KXBEID unnamed = add(KXGEnv::type, hn, config(KXGEnv::type, "x86_64", "Linux"));
  // The OS name decides only when both sides give one: "Debian" is refused by ubuntu but accepted
  // by unnamed, and an empty name in the template counts as none. Letter case is ignored in the
  // platform and in the OS name.
  const Case cases[] = {
      {"names no OS", config(KXGEnv::type, "x86_64", "linux"), ubuntu, true},
      {"same OS, case aside", config(KXGEnv::type, "x86_64", "Linux", "Ubuntu"), ubuntu, true},
      {"empty OS name", config(KXGEnv::type, "x86_64", "Linux", ""), ubuntu, true},
      {"other OS", config(KXGEnv::type, "x86_64", "Linux", "Debian"), ubuntu, false},
      {"container names none", config(KXGEnv::type, "x86_64", "Linux", "Debian"), unnamed, true},
      {"other platform", config(KXGEnv::type, "x86_64", "FreeBSD"), ubuntu, false},
      {"other architecture", config(KXGEnv::type, "i386", "Linux"), ubuntu, false},
      {"machine type", config(KXNEnv::type, "x86_64", "Linux"), ubuntu, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isContainerSampleCompatible(c.sample, c.eid, cache), c.fits) << c.what;
}

}  // namespace
}  // namespace KXB::TemplateCompatibility
