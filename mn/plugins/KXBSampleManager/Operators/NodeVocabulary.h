// findNodeVocabulary: the vocabulary that describes Linux nodes of an architecture: the
// first of the host's vocabulary and the nodes' vocabularies (in the cache's order) with a
// "hardware_node_info" entry whose "platform" is "Linux" in any letter case and whose
// "architecture" equals the given text exactly. Null when none fits.
// The map handed out is a snapshot: it stays whole when the cache replaces or drops the
// vocabulary meanwhile. Thread-safe (reads the cache through its snapshots).
#pragma once

#include <memory>
#include <string>

#include "kxb/KXBVocMap.h"

namespace KXB {

std::shared_ptr<const KXBVocMap> findNodeVocabulary(const std::string& architecture);

}  // namespace KXB
