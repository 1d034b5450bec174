/*
 * Reads and writes samples, each an id with an optional configuration. The configuration is copied
 * as a subtree between the sample's element and a message of its own, and on reading its own type
 * decides which configuration class holds it.
 */
#include "kxb/KXBEnvSample.h"

#include <pugixml.hpp>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXGEnv.h"
#include "kxb/KXNEnv.h"

namespace KXB {
namespace {

// The iterator's element as a tree node: a configuration travels as a whole subtree, which
// the value accessors cannot copy.
class TreeCursor : public KXBMessageIterator {
 public:
  explicit TreeCursor(const KXBMessageIterator& it) : KXBMessageIterator(it) {}
  // A pugixml node is a handle into the tree, not a copy, so appending to it changes the
  // iterator's message.
  pugi::xml_node node() const { return pugi::xml_node(cursor()); }
};

// append_copy copies deeply, so the two messages share no nodes afterwards. The element from
// itself is not copied, only what it contains.
void copyChildren(const pugi::xml_node from, pugi::xml_node to) {
  for (const pugi::xml_node child : from.children()) to.append_copy(child);
}

// A missing or unknown type is no error: the configuration is then kept as a general
// KXBVEnvConfig.
std::shared_ptr<KXBEnvConfig> typedConfig(std::unique_ptr<KXBMessage> message) {
  KXBVEnvConfig config(std::move(message));
  KXBEnvTypeName type;
  if (config.getType(type) == 0) {
    if (type == KXN::KXNEnv::type) return std::make_shared<KXN::KXNEnvConfig>(config);
    if (type == KXG::KXGEnv::type) return std::make_shared<KXG::KXGEnvConfig>(config);
  }
  return std::make_shared<KXBVEnvConfig>(config);
}

}  // namespace

// at must stand on the configuration element itself, as its children become those of the new
// message's root.
std::shared_ptr<KXBEnvConfig> readEnvConfigElement(const KXBMessageIterator& at) {
  auto message = std::make_unique<KXBMessage>(KXBEnvSample::kConfigElement);
  const std::unique_ptr<KXBMessageIterator> root(message->getIterator());
  copyChildren(TreeCursor(at).node(), TreeCursor(*root).node());
  return typedConfig(std::move(message));
}

int KXBEnvSample::Reader::operator()(const KXBMessageIterator& it, KXBEnvSample& sample) const {
  KXBGUID guid;
  if (it.getObj(guid, kIdElement) != 0) return -1;
  std::shared_ptr<KXBEnvConfig> config;
  // Seeking on a copy leaves the caller's iterator where it was, so there is no element to leave
  // afterwards.
  KXBMessageIterator at(it);
  if (at.seek(std::string(kConfigElement)) == 0) config = readEnvConfigElement(at);
  // The sample is changed only once its id has been read; a sample without a configuration gets a
  // null config.
  sample.guid = guid;
  sample.config = std::move(config);
  return 0;
}

// A null config writes no element, while a config without a message writes an empty one. The
// reader keeps the difference: null for the first, an empty configuration for the second.
int KXBEnvSample::Writer::operator()(KXBMessageIterator& it, const KXBEnvSample& sample) const {
  if (it.putObj(sample.guid, kIdElement) != 0) return -1;
  if (!sample.config) return 0;
  if (it.addChild(std::string(kConfigElement)) != 0) return -1;
  if (const KXBMessage* message = sample.config->getMessage()) {
    const std::unique_ptr<const KXBMessageIterator> root(message->getIterator());
    copyChildren(TreeCursor(*root).node(), TreeCursor(it).node());
  }
  it.leaveElement();
  return 0;
}

}  // namespace KXB
