#include "kxb/KXBMessage.h"

#include <pugixml.hpp>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

namespace {

// Whitespace-only text is kept when it is an element's only child (a value of blanks
// survives the round trip); indentation between elements is dropped. Line ends are not
// normalised: the printer writes a carriage return as it is, so a value holding one must
// read back with it.
constexpr unsigned parseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

class StringWriter final : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

}  // namespace

KXBMessage::KXBMessage() : KXBMessage(defaultRootName) {}

KXBMessage::KXBMessage(const std::string& rootName) : document_(std::make_unique<pugi::xml_document>()) {
  document_->append_child(rootName.empty() ? defaultRootName : rootName.c_str());
}

KXBMessage::~KXBMessage() = default;

KXBMessage* KXBMessage::copy(int /*flags*/) const {
  auto* result = new KXBMessage();
  result->document_->reset(*document_);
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
  document_ = std::move(parsed);
  return 0;
}

int KXBMessage::toText(std::string& out, int flags) const {
  StringWriter writer(out);
  const unsigned format =
      pugi::format_no_declaration | ((flags & TextIndent) != 0 ? pugi::format_indent : pugi::format_raw);
  document_->document_element().print(writer, "  ", format, pugi::encoding_utf8);
  return 0;
}

std::string KXBMessage::toText(int flags) const {
  std::string out;
  toText(out, flags);
  return out;
}

}  // namespace KXB
