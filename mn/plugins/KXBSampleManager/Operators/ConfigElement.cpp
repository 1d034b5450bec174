#include "ConfigElement.h"

#include <memory>
#include <pugixml.hpp>

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {
namespace {

// The iterator's element as a tree node: a configuration travels as a whole subtree, which
// the value accessors cannot copy.
class TreeCursor : public KXBMessageIterator {
 public:
  explicit TreeCursor(const KXBMessageIterator& it) : KXBMessageIterator(it) {}
  pugi::xml_node node() const { return pugi::xml_node(cursor()); }
};

}  // namespace

int readConfigElement(const KXBMessageIterator& request, int id, KXBVEnvConfig* config) {
  KXBMessageIterator at(request);
  if (at.seek(id) != 0) return -1;
  auto message = std::make_unique<KXBMessage>("configuration");
  const std::unique_ptr<KXBMessageIterator> root(message->getIterator());
  pugi::xml_node to = TreeCursor(*root).node();
  for (const pugi::xml_node child : TreeCursor(at).node().children()) to.append_copy(child);
  *config = KXBVEnvConfig(KXBEnvConfig(std::move(message)));
  return 0;
}

}  // namespace KXB
