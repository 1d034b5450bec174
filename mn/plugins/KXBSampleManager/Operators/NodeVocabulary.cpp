/*
 * Gathers the host's and the nodes' vocabularies into one list and scans their entries until one
 * fits.
 */
#include "NodeVocabulary.h"

#include <strings.h>

#include <vector>

#include "kxb/KXBVocCacheLocal.h"

namespace KXB {
namespace {

bool describesLinuxNodes(const KXBVocMap& vocabulary, const std::string& architecture) {
  const std::unique_ptr<KXBVocIterator> entry = vocabulary.readParameter("hardware_node_info");
  if (!entry || entry->firstParameter() != 0) return false;
  do {
    std::string id, platform, arch;
    // Both values must come from the same entry: Linux with one architecture and another platform
    // with the wanted one do not add up to a match. An entry lacking either value is passed over.
    if (entry->getID(id) == 0 && id == "hardware_node_info" && entry->getValue(platform, std::string("platform")) == 0 &&
        strcasecmp(platform.c_str(), "Linux") == 0 && entry->getValue(arch, std::string("architecture")) == 0 &&
        arch == architecture)
      return true;
  } while (entry->nextParameter() == 0);
  return false;
}

}  // namespace

std::shared_ptr<const KXBVocMap> findNodeVocabulary(const std::string& architecture) {
  // The list holds shared pointers, keeping each map alive during the scan.
  std::vector<std::shared_ptr<const KXBVocMap>> candidates{vocCacheLocal()->getVocabulary()};
  for (const auto& [node, vocabulary] : vocCacheLocal()->getList()) candidates.push_back(vocabulary);
  for (const auto& vocabulary : candidates)
    if (vocabulary && describesLinuxNodes(*vocabulary, architecture)) return vocabulary;
  return nullptr;
}

}  // namespace KXB
