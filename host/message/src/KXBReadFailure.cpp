// How an element that a reader could not read is described to a client: its path from the
// message's root and what it holds, so "can't read ip_pool" can say which part.
#include <pugixml.hpp>

#include "KXBXmlElement.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIteratorDecl.h"

namespace KXB {

namespace {

constexpr std::size_t kQuotedTextLimit = 40;

// "_2251/_2257": the element names from below the root down to node.
std::string pathOf(pugi::xml_node node) {
  std::string path;
  for (; isElement(node) && isElement(node.parent()); node = node.parent()) {
    path.insert(0, path.empty() ? node.name() : std::string(node.name()) + "/");
  }
  return path;
}

// The text quoted for a one-line answer: cut, with line breaks and other control
// characters shown as '?', so a client's value cannot shape the answer's text.
std::string quoted(const char* text) {
  std::string shown;
  for (const char* c = text; *c != '\0'; ++c) {
    if (shown.size() >= kQuotedTextLimit) {
      // Never cut inside a UTF-8 sequence.
      while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
      if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) shown.pop_back();
      return "'" + shown + "...'";
    }
    shown += static_cast<unsigned char>(*c) < 0x20 ? '?' : *c;
  }
  return "'" + shown + "'";
}

std::string describePresent(const std::string& path, pugi::xml_node element) {
  if (element.find_child([](pugi::xml_node n) { return isElement(n); })) return "element " + path + " cannot be read";
  return "element " + path + " holds " + quoted(element.text().get());
}

}  // namespace

void KXBMessageIterator::noteUnreadableNode(pugi::xml_node_struct* node) const {
  pugi::xml_node element(node);
  if (!isElement(element)) element = element.parent();  // the cursor was on text
  if (!isElement(element) || !isElement(element.parent())) return;  // the root says nothing
  std::string path = pathOf(element);
  std::string detail = describePresent(path, element);
  message_->noteReadFailure(std::move(path), std::move(detail));
}

void KXBMessageIterator::noteUnreadable() const { noteUnreadableNode(cursor_); }

void KXBMessageIterator::noteUnreadableChild(int id) const { noteUnreadableChild("_" + std::to_string(id)); }

void KXBMessageIterator::noteUnreadableChild(const std::string& name) const {
  const KXBMessageIterator probe(*this);  // a name may be a path: let seek resolve it
  if (probe.seek(name) == 0) return noteUnreadableNode(probe.cursor_);
  const std::string parentPath = pathOf(pugi::xml_node(cursor_));
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  std::string detail = "element " + path + " is missing";
  message_->noteReadFailure(std::move(path), std::move(detail));
}

unsigned KXBMessageIterator::readFailureCount() const { return message_->readFailureCount(); }

}  // namespace KXB
