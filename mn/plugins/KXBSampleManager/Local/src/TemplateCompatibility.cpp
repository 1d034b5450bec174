/*
 * Decides which stored templates suit a given set of environments and gathers them for the caller.
 * The listing takes its rule from the first environment's type, loads the templates and keeps one
 * only when the rule accepts it for each id. Both rules reduce template and environment to a
 * KXBVtVersion and compare its fields without regard to letter case; the container rule then goes
 * on to the OS name.
 */
#include "TemplateCompatibility.h"

#include "kxb/ErrorMessage.h"
#include "kxb/KXBSampleMLocal.h"
#include "kxb/KXNEnv.h"
#include "kxb/StringUtils.h"

namespace KXB::TemplateCompatibility {
namespace {

constexpr const char* kMacPlatform = "Mac OS X";

bool equalNoCase(const std::string& a, const std::string& b) { return compareNoCase(a, b) == 0; }

// The OS description's text picked by field; unspecified, or unreadable, reads as empty.
std::string osText(const KXBEnvConfig& config, KXBOptionalProperty<std::string> KXBOS::*field,
                   bool* specified = nullptr) {
  KXBOS os;
  const bool read = config.getOS(os) == 0;
  // False for an unreadable OS too. The flag lets a caller tell a text that is absent from one
  // given as empty, which the returned string alone can't.
  if (specified != nullptr) *specified = read && (os.*field).isSpecified();
  return read && (os.*field).isSpecified() ? (os.*field).get() : std::string();
}

}  // namespace

void makeVtVersion(const KXBEnvConfig& config, KXBVtVersion& version) {
  KXBOptionalProperty<std::string> architecture;
  KXBOS os;
  KXBEnvTypeName type;
  if (config.getArchitecture(architecture) != 0 || !architecture.isSpecified()) return;
  if (config.getOS(os) != 0 || !os.platform.isSpecified()) return;
  if (config.getType(type) != 0) return;
  // Assigned only once all three reads have passed, so a configuration lacking one leaves version
  // as it came in, never half filled.
  version.vtOs = os.platform.get();
  version.vtArch = architecture.get();
  version.vtType = type.c_str();
}

bool isVmSampleCompatible(const KXBEnvConfig& sample, const KXBEID& eid, const KXBEnvCache& cache) {
  const KXBEnvCache::EnvSP env = cache.getEnv(eid);
  if (!env) return false;
  KXBVtVersion mine;
  makeVtVersion(sample, mine);
  // Only an exact "Mac OS X" template is held to its node's platform; a node the cache
  // does not know lets it pass.
  if (mine.vtOs == kMacPlatform) {
    // A node the cache holds but whose platform is absent or unreadable reads as empty, so it
    // refuses the template, unlike an unknown node.
    if (const KXBEnvCache::EnvSP node = cache.getEnv(env->getParentEID()))
      if (!equalNoCase(osText(node->getConfig(), &KXBOS::platform), mine.vtOs)) return false;
  }
  KXBVtVersion theirs;
  makeVtVersion(env->getConfig(), theirs);
  // The guest platforms are not compared: with equal type and architecture, a "Linux" template
  // passes for a "Windows" machine.
  return equalNoCase(mine.vtType, theirs.vtType) && equalNoCase(mine.vtArch, theirs.vtArch);
}

bool isContainerSampleCompatible(const KXBEnvConfig& sample, const KXBEID& eid, const KXBEnvCache& cache) {
  const KXBEnvCache::EnvSP env = cache.getEnv(eid);
  if (!env) return false;
  KXBVtVersion mine, theirs;
  makeVtVersion(sample, mine);
  makeVtVersion(env->getConfig(), theirs);
  if (!equalNoCase(mine.vtType, theirs.vtType) || !equalNoCase(mine.vtArch, theirs.vtArch) ||
      !equalNoCase(mine.vtOs, theirs.vtOs))
    return false;
  const std::string wanted = osText(sample, &KXBOS::name);
  if (wanted.empty()) return true;
  bool named = false;
  const std::string given = osText(env->getConfig(), &KXBOS::name, &named);
  // An environment that gives no OS name passes. With "centos-7" wanted, "CentOS-7" passes too,
  // while "debian-10" or a name given as empty fails.
  return !named || equalNoCase(wanted, given);
}

}  // namespace KXB::TemplateCompatibility

namespace KXB {

int KXBSampleMLocal::getCompatSamples(const std::set<KXBEID>& eids, KXBEnvSampleList* samples) {
  // No environments is a success that leaves the list untouched, tested before the null check.
  if (eids.empty()) return 0;
  if (samples == nullptr) return -1;
  const KXBEnvCache& cache = *envCache();
  const KXBEnvCache::EnvSP first = cache.getEnv(*eids.begin());
  // Only an unknown first id, the lowest in the set's order, is an error; an unknown later one
  // makes the rule refuse each template, which gives 0 with nothing added.
  if (!first) {
    setErrorMessage("Failed to find specified Virtual Environment");
    return -1;
  }
  // The first environment's kind picks the rule for all of them.
  const auto fits = first->getType() == KXN::KXNEnv::type ? &TemplateCompatibility::isVmSampleCompatible
                                                          : &TemplateCompatibility::isContainerSampleCompatible;
  KXBEnvSampleList templates;
  if (get(&templates, KXBGUIDSet()) != 0) return -1;
  for (const KXBEnvSample& sample : templates) {
    bool all = true;
    for (const KXBEID& eid : eids)
      if (!(all = fits(*sample.config, eid, cache))) break;
    // Matches are appended, so entries the caller already had stay.
    if (all) samples->push_back(sample);
  }
  return 0;
}

}  // namespace KXB
