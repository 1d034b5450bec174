// The default QoS values of a new container sample, from the vocabularies the nodes gave
// the host. A vocabulary applies to a platform and architecture unless its
// "hardware_node_info" entries name others; its "qos" category holds one parameter per
// QoS with the default in "basic" and the kind in "complex" (2: the entry has a limit).
#include "SampleLoaders.h"
#include "kxb/KXBVocCacheLocal.h"

namespace KXB::SampleLoaders {
namespace {

constexpr int kComplexWithLimit = 2;

// An empty text asked for matches any; the comparison is exact.
bool fits(const std::string& asked, const std::string& given) { return asked.empty() || asked == given; }

bool applies(const KXBVocMap& vocabulary, const std::string& platform, const std::string& architecture) {
  const std::unique_ptr<KXBVocIterator> entry = vocabulary.readParameter("hardware_node_info");
  if (!entry || entry->firstParameter() != 0) return true;
  do {
    std::string entryPlatform, entryArchitecture;
    if (entry->getValue(entryPlatform, std::string("platform")) != 0 ||
        entry->getValue(entryArchitecture, std::string("architecture")) != 0)
      continue;
    if (fits(platform, entryPlatform) && fits(architecture, entryArchitecture)) return true;
  } while (entry->nextParameter() == 0);
  return false;
}

void collect(const KXBVocMap& vocabulary, std::set<KXBQoS>& qoses) {
  const std::unique_ptr<KXBVocIterator> parameter = vocabulary.readCategory("qos");
  if (!parameter || parameter->firstParameter() != 0) return;
  do {
    KXBQoS qos;
    std::string basic;
    if (parameter->getID(qos.name) != 0 || parameter->getValue(basic, std::string("basic")) != 0 ||
        qos.fromString(basic) != 0)
      continue;
    std::int32_t complex = 0;
    if (parameter->getValueInt(complex, "complex") == 0 && complex == kComplexWithLimit) qos.value.specify(true);
    qoses.insert(qos);  // a name an earlier vocabulary gave keeps its value
  } while (parameter->nextParameter() == 0);
}

}  // namespace

void readNodeQoS(std::set<KXBQoS>& qoses, const std::string& platform, const std::string& architecture) {
  qoses.clear();
  for (const auto& [node, vocabulary] : vocCacheLocal()->getList())
    if (vocabulary && applies(*vocabulary, platform, architecture)) collect(*vocabulary, qoses);
}

}  // namespace KXB::SampleLoaders
