#include "kxb/KXBMessage.h"

#include <cstring>

#include <pugixml.hpp>

#include "KXBXmlChars.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

namespace {

// Whitespace-only text is kept when it is an element's only child (a value of blanks
// survives the round trip); indentation between elements is dropped. Line ends and
// attribute blanks are normalised as every XML reader does; a carriage return that must
// survive travels as "&#13;", which the printer writes for it.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Collects the printed text. pugixml escapes carriage returns in attributes but writes
// those of text as they are, where a reader would turn them into line feeds. After
// reading, only a "&#13;" can have put one into the tree, and then only into text or an
// attribute (line ends are normalised, CDATA is turned into text), so every raw one that
// reaches this writer stands in text and is escaped here.
class StringWriter final : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    const char* chunk = static_cast<const char*>(data);
    for (const void* cr; (cr = std::memchr(chunk, '\r', size)) != nullptr;) {
      const size_t before = static_cast<size_t>(static_cast<const char*>(cr) - chunk);
      out_.append(chunk, before).append("&#13;");
      chunk += before + 1;
      size -= before + 1;
    }
    out_.append(chunk, size);
  }

 private:
  std::string& out_;
};

bool isText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Makes each run of adjacent text children of element (CDATA pieces, text split by a
// comment that was dropped) one text node, so the value is all of it, as any reader sees it.
void mergeText(pugi::xml_node element) {
  pugi::xml_node child = element.first_child();
  while (child) {
    pugi::xml_node after = child.next_sibling();
    if (!isText(child) || (child.type() == pugi::node_pcdata && !(after && isText(after)))) {
      child = after;
      continue;
    }
    std::string merged = child.value();
    for (; after && isText(after); after = after.next_sibling()) merged += after.value();
    pugi::xml_node single = element.insert_child_before(pugi::node_pcdata, child);
    single.set_value(merged.c_str(), merged.size());
    while (single.next_sibling() != after) element.remove_child(single.next_sibling());
    child = after;
  }
}

// The name of an attribute of element given twice, or null.
const char* repeatedAttribute(const pugi::xml_node& element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
      if (std::strcmp(a.name(), b.name()) == 0) return a.name();
    }
  }
  return nullptr;
}

// What pugixml accepts but the tree must not hold: refused with the last-error text set,
// or adjusted (text runs). Iterative, so deep nesting cannot exhaust the stack.
bool settleTree(pugi::xml_node root) {
  for (pugi::xml_node node = root; node;) {
    if (node.type() == pugi::node_element) {
      if (const char* name = repeatedAttribute(node)) {
        setErrorMessage("malformed message text: attribute '%s' given twice in element '%s'", name, node.name());
        return false;
      }
      mergeText(node);
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
  return true;
}

}  // namespace

KXBMessage::KXBMessage() : KXBMessage(defaultRootName) {}

KXBMessage::KXBMessage(const std::string& rootName) : document_(std::make_unique<pugi::xml_document>()) {
  document_->append_child(rootName.empty() ? defaultRootName : rootName.c_str());
}

KXBMessage::~KXBMessage() = default;

KXBMessage* KXBMessage::copy(int /*flags*/) const {
  auto* result = new KXBMessage();
  result->document_->reset(*document_);
  result->refusedWrite_ = refusedWrite_;
  return result;
}

void KXBMessage::release() { delete this; }

KXBMessageIterator* KXBMessage::getIterator() { return new KXBMessageIterator(*this); }

const KXBMessageIterator* KXBMessage::getIterator() const {
  // The const result only moves and reads, so the tree stays untouched.
  return new KXBMessageIterator(const_cast<KXBMessage&>(*this));
}

pugi::xml_node_struct* KXBMessage::rootNode() const { return document_->document_element().internal_object(); }

std::string KXBMessage::getRootName() const { return document_->document_element().name(); }

void KXBMessage::setRootName(const std::string& name) {
  if (!name.empty()) document_->document_element().set_name(name.c_str());
}

bool KXBMessage::empty() const { return !document_->document_element().first_child(); }

void KXBMessage::clear() {
  pugi::xml_node root = document_->document_element();
  while (root.first_child()) root.remove_child(root.first_child());
  while (root.first_attribute()) root.remove_attribute(root.first_attribute());
  refusedWrite_.clear();
  readFailure_.clear();
  readFailureElement_.clear();
}

int KXBMessage::fromText(std::string_view text, int /*flags*/) {
  auto parsed = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result = parsed->load_buffer(text.data(), text.size(), parseOptions, pugi::encoding_utf8);
  if (!result) {
    setErrorMessage("malformed message text at offset %ld: %s", static_cast<long>(result.offset),
                    result.description());
    return -1;
  }
  int elements = 0;
  for (pugi::xml_node top = parsed->first_child(); top; top = top.next_sibling()) {
    if (top.type() == pugi::node_element) ++elements;
  }
  if (elements != 1) {
    setErrorMessage("message text must hold exactly one root element, not %d", elements);
    return -1;
  }
  XmlChars::Fault fault;
  if (!XmlChars::checkDocument(text, fault)) {
    setErrorMessage("malformed message text: %s", XmlChars::describe(fault).c_str());
    return -1;
  }
  if (!settleTree(parsed->document_element())) return -1;
  document_ = std::move(parsed);
  refusedWrite_.clear();
  readFailure_.clear();
  readFailureElement_.clear();
  return 0;
}

int KXBMessage::toText(std::string& out, int flags) const {
  StringWriter writer(out);
  const unsigned format =
      pugi::format_no_declaration | ((flags & TextIndent) != 0 ? pugi::format_indent : pugi::format_raw);
  document_->document_element().print(writer, "  ", format, pugi::encoding_utf8);
  if (refusedWrite_.empty()) return 0;
  setErrorMessageText(refusedWrite_);
  return -1;
}

void KXBMessage::noteRefusedWrite(const std::string& why) {
  if (refusedWrite_.empty()) refusedWrite_ = why;
}

void KXBMessage::noteReadFailure(std::string element, std::string detail) {
  readFailureElement_ = std::move(element);
  readFailure_ = std::move(detail);
  ++readFailureCount_;
}

std::string KXBMessage::toText(int flags) const {
  std::string out;
  toText(out, flags);
  return out;
}

}  // namespace KXB
