/*
 * Walks a cursor over the pugixml tree of one message and reads, writes and marks the node it
 * stands on. Children are found by name or by numeric id, where an id stands for the element name
 * '_' plus its decimal digits. The cursor is the shared state: even const moves change it, a
 * failed move leaves it alone, and adding a child moves it into that child until leaveElement is
 * called. Reads resolve a node, parse its text as a whole and hand status and node to
 * notingFailure. Text values are checked against XML's character rules before the tree is touched.
 */
#include "kxb/KXBMessageIteratorDecl.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include <pugixml.hpp>

#include "KXBXmlChars.h"
#include "KXBXmlElement.h"
#include "kxb/Base64.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"

namespace KXB {

namespace {

constexpr const char* kNamespaceAttr = "ns";
constexpr const char* kTypeAttr = "type";
constexpr const char* kTypeNamespaceAttr = "type-ns";
constexpr const char* kItemNamespaceAttr = "item-ns";

// The element name of a numeric id: '_' and the id in decimal, NUL-terminated.
class IdName {
 public:
  explicit IdName(int id) noexcept {
    buffer_[0] = '_';
    // The end passed here leaves out the last byte, so the NUL fits after the digits. The longest
    // 32-bit id, -2147483648, takes 11 characters, which makes 13 bytes with '_' and the NUL.
    char* end = std::to_chars(buffer_ + 1, buffer_ + sizeof(buffer_) - 1, id).ptr;
    *end = '\0';
  }
  // Points into this object. A temporary IdName is fine as a call argument, since it lives until
  // the full expression ends, but the pointer must not be kept.
  const char* c_str() const noexcept { return buffer_; }

 private:
  char buffer_[16];
};

// Takes every byte from 0x80 up without looking at the sequence it belongs to; isValidName checks
// the encoding afterwards.
bool isNameStart(unsigned char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Names the text form can carry as element or attribute names (no colon: marks are
// plain attributes, not XML namespace prefixes; beyond ASCII, any XML character).
bool isValidName(std::string_view name) {
  if (name.empty() || !isNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name.substr(1)) {
    if (!isNameChar(static_cast<unsigned char>(c))) return false;
  }
  // The byte tests above let through any run of high bytes, so malformed UTF-8 is caught only
  // here. The fault's details are dropped because callers need just yes or no.
  XmlChars::Fault fault;
  return XmlChars::checkValue(name, fault);
}

// The result is a view into text, so it must not outlive it. For " 12\n" first is 1 and the last
// kept position is 2, giving 2 - 1 + 1 = 2 characters, "12". A text of blanks only gives an empty
// view.
std::string_view trimmed(const char* text) {
  std::string_view view(text);
  const auto first = view.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return view.substr(first, view.find_last_not_of(" \t\r\n") - first + 1);
}

// Parses the trimmed text as one decimal number and sets value only when all of it was used, so
// callers keep their old value on failure. Empty text, a leading '+' and numbers outside Int's
// range all fail.
template <class Int>
bool parseWhole(const char* text, Int& value) {
  const std::string_view digits = trimmed(text);
  if (digits.empty()) return false;
  Int parsed{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // from_chars stops at the first character that is no digit and still reports success, so "12a"
  // would read as 12 without the test on end.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  value = parsed;
  return true;
}

// Words are compared case-sensitively, so "TRUE" is refused. On failure value keeps what it had.
bool parseBool(const char* text, bool& value) {
  const std::string_view word = trimmed(text);
  if (word == "true" || word == "1") {
    value = true;
  } else if (word == "false" || word == "0") {
    value = false;
  } else {
    return false;
  }
  return true;
}

template <class Int>
std::string wholeText(Int value) {
  // The longest 64-bit number, -9223372036854775808, has 20 characters. to_chars writes no NUL, so
  // the string is built from the two pointers.
  char buffer[24];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

// An empty value means that the attribute goes away, so a mark is either absent or has content.
void setOrRemoveAttribute(pugi::xml_node node, const char* name, const std::string& value) {
  if (value.empty()) {
    node.remove_attribute(name);
    return;
  }
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) attribute = node.append_attribute(name);
  attribute.set_value(value.c_str(), value.size());
}

// The element text of node: its first text child (empty when it has none).
const char* textOf(const pugi::xml_node& node) {
  // After enterText the cursor stands on a text node, which carries its content as its own value
  // and has no children to ask.
  if (!isElement(node)) return node.value();
  return node.child_value();
}

// Empty when XML can carry value; otherwise why not, for the last-error text. A value XML
// cannot carry (NUL, other control characters, bytes that are not UTF-8) is refused whole
// rather than cut short or sent in a text no reader accepts.
std::string refusal(const std::string& value, const char* holder, const char* name) {
  XmlChars::Fault fault;
  if (XmlChars::checkValue(value, fault)) return {};
  return std::string(holder) + " " + name + " can't hold its value, XML can't carry it: " + XmlChars::describe(fault);
}

}  // namespace

// The iterator keeps only the address of the message, which must outlive it.
KXBMessageIterator::KXBMessageIterator(KXBMessage& message) : message_(&message), cursor_(message.rootNode()) {}

KXBMessageIterator::~KXBMessageIterator() = default;

// ---- moves --------------------------------------------------------------------------

int KXBMessageIterator::leaveElement() const {
  pugi::xml_node node(cursor_);
  pugi::xml_node parent = node.parent();
  // A parent that is not an element, such as the document node, stops the move with the cursor
  // where it was. From a text node the move goes to the element that holds it.
  if (!parent || !isElement(parent)) return -1;
  cursor_ = parent.internal_object();
  return 0;
}

namespace {

// The element that a by-name key reaches from node: a direct child, or a '/' path
// (a leading '/' starts at the root). Empty node when there is none.
pugi::xml_node resolveName(pugi::xml_node node, pugi::xml_node root, const std::string& key) {
  if (key.find('/') == std::string::npos) return node.child(key.c_str());
  std::string_view rest(key);
  // front() is valid here: the key holds at least one '/'. The root itself is not named in a path,
  // so "/a/b" means child b of child a of the root.
  if (rest.front() == '/') {
    node = root;
    rest.remove_prefix(1);
  }
  std::string segment;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    segment.assign(rest.substr(0, slash));
    // An empty segment, as in "a//b", matches nothing rather than being skipped.
    if (segment.empty()) return {};
    node = node.child(segment.c_str());
    if (!node) return {};
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // For "a/b" the loop breaks on the last segment with rest still "b", and the node found is
  // returned. For "a/" or "/" alone rest runs empty, and such a key names no element.
  return rest.empty() ? pugi::xml_node() : node;
}

}  // namespace

// The path is resolved on a separate node, so the cursor moves only if every segment was found,
// never part of the way.
int KXBMessageIterator::seek(const std::string& name) const {
  if (name.empty()) return -1;
  pugi::xml_node found = resolveName(pugi::xml_node(cursor_), pugi::xml_node(message_->rootNode()), name);
  if (!found) return -1;
  cursor_ = found.internal_object();
  return 0;
}

int KXBMessageIterator::seek(int id) const {
  if (isIdEmpty(id)) return -1;
  pugi::xml_node found = pugi::xml_node(cursor_).child(IdName(id).c_str());
  if (!found) return -1;
  cursor_ = found.internal_object();
  return 0;
}

// Takes a plain name, not a path as seek does: a '/' would be looked up as part of the name, and
// addChild lets no such name in.
int KXBMessageIterator::firstChild(const std::string& name) const {
  if (name.empty()) return -1;
  pugi::xml_node found = pugi::xml_node(cursor_).child(name.c_str());
  if (!found) return -1;
  cursor_ = found.internal_object();
  return 0;
}

// Siblings with other names in between are skipped, so a loop over repeated elements needs no
// filter of its own.
int KXBMessageIterator::nextSibling(const std::string& name) const {
  if (name.empty()) return -1;
  pugi::xml_node found = pugi::xml_node(cursor_).next_sibling(name.c_str());
  if (!found) return -1;
  cursor_ = found.internal_object();
  return 0;
}

// An id can't form a path, so the first child with that id and seek's target are the same element.
int KXBMessageIterator::firstChild(int id) const { return seek(id); }

int KXBMessageIterator::nextSibling(int id) const {
  if (isIdEmpty(id)) return -1;
  pugi::xml_node found = pugi::xml_node(cursor_).next_sibling(IdName(id).c_str());
  if (!found) return -1;
  cursor_ = found.internal_object();
  return 0;
}

// The answer is a status, not a truth value: 0 means the child is there, -1 that it is not or that
// the id is empty. Test it with == 0. The cursor stays put.
int KXBMessageIterator::hasChild(int id) const {
  if (isIdEmpty(id)) return -1;
  return pugi::xml_node(cursor_).child(IdName(id).c_str()) ? 0 : -1;
}

// Accepts the same keys as seek, paths included, so a 0 here means that seek with this name would
// succeed.
int KXBMessageIterator::hasChild(const std::string& name) const {
  if (name.empty()) return -1;
  return resolveName(pugi::xml_node(cursor_), pugi::xml_node(message_->rootNode()), name) ? 0 : -1;
}

// Unlike hasChild this returns a plain bool. Text and other nodes that are not elements don't
// count.
bool KXBMessageIterator::hasChildElements() const {
  for (pugi::xml_node child = pugi::xml_node(cursor_).first_child(); child; child = child.next_sibling())
    if (isElement(child)) return true;
  return false;
}

// Moves onto the first text or CDATA child. From there getText, putText and the value calls with
// an empty key work on that node alone, and leaveElement returns to the element.
int KXBMessageIterator::enterText() const {
  pugi::xml_node node(cursor_);
  if (!isElement(node)) return -1;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      cursor_ = child.internal_object();
      return 0;
    }
  }
  return -1;
}

void KXBMessageIterator::toRoot() const { cursor_ = message_->rootNode(); }

bool KXBMessageIterator::atRoot() const { return cursor_ == message_->rootNode(); }

// ---- the element under the cursor -----------------------------------------------------

int KXBMessageIterator::getElementID() const {
  pugi::xml_node node(cursor_);
  const char* name = node.name();
  // A text node has an empty name, so name[0] is then the NUL. 0 is the answer for "no id".
  if (!isElement(node) || name[0] != '_') return 0;
  int id = 0;
  const char* end = name + std::strlen(name);
  const auto [stop, error] = std::from_chars(name + 1, end, id);
  // The digits must reach the end of the name: "_2251" gives 2251, while "_12a" and a lone "_"
  // give 0.
  return (error == std::errc() && stop == end) ? id : 0;
}

std::string KXBMessageIterator::getElementName() const { return pugi::xml_node(cursor_).name(); }

// ---- structure ----------------------------------------------------------------------

namespace {

// Takes the cursor by reference and moves it into the new child, so what follows applies to that
// child. On failure the cursor is unchanged.
int appendChild(pugi::xml_node_struct*& cursor, const char* name) {
  pugi::xml_node node(cursor);
  if (!isElement(node)) return -1;
  pugi::xml_node child = node.append_child(name);
  if (!child) return -1;
  cursor = child.internal_object();
  return 0;
}

}  // namespace

// The name check also refuses '/', so a path can be read but not created in one call.
int KXBMessageIterator::addChild(const std::string& name) {
  if (!isValidName(name)) return -1;
  return appendChild(cursor_, name.c_str());
}

// No name check is needed: '_' followed by decimal digits, or '-' and digits, is a valid element
// name.
int KXBMessageIterator::addChild(int id) {
  if (isIdEmpty(id)) return -1;
  return appendChild(cursor_, IdName(id).c_str());
}

int KXBMessageIterator::removeElement() {
  pugi::xml_node node(cursor_);
  pugi::xml_node parent = node.parent();
  // The root can't be removed, since toRoot, atRoot and '/' paths depend on it.
  if (cursor_ == message_->rootNode() || !parent) return -1;
  parent.remove_child(node);
  // The old handle is dead once the node is removed, so the cursor goes to the parent, which was
  // fetched beforehand. No other iterator may still stand in the removed subtree.
  cursor_ = parent.internal_object();
  return 0;
}

// ---- marks --------------------------------------------------------------------------

namespace {

// The mark writers behind the virtual members; they never call each other's virtual
// forms, so an override sees exactly the calls its caller made.
int markNamespace(pugi::xml_node_struct* cursor, const std::string& namespaceText, std::string& current) {
  pugi::xml_node node(cursor);
  if (!isElement(node)) return -1;
  // An empty namespace only clears the remembered one; an attribute already on the element stays.
  if (namespaceText.empty()) {
    current.clear();
    return 0;
  }
  setOrRemoveAttribute(node, kNamespaceAttr, namespaceText);
  current = namespaceText;
  return 0;
}

int markType(pugi::xml_node_struct* cursor, const std::string& namespaceText, const std::string& typeName) {
  pugi::xml_node node(cursor);
  if (!isElement(node)) return -1;
  setOrRemoveAttribute(node, kTypeAttr, typeName);
  // A type namespace is kept only together with a type name: with an empty name both attributes
  // are removed, whatever namespaceText holds.
  setOrRemoveAttribute(node, kTypeNamespaceAttr, typeName.empty() ? std::string() : namespaceText);
  return 0;
}

}  // namespace

// The check comes first, so a refused value changes neither the attribute nor currentNamespace_.
int KXBMessageIterator::setStrNSID(const std::string& namespaceUri) {
  const std::string why = refusal(namespaceUri, "attribute", kNamespaceAttr);
  if (!why.empty()) return refuseWrite(why);
  return markNamespace(cursor_, namespaceUri, currentNamespace_);
}

int KXBMessageIterator::setNSID(int namespaceId) {
  // Zero stands for no namespace. It is handled before any look at the node, so it succeeds even
  // when the cursor is on text.
  if (namespaceId == 0) {
    currentNamespace_.clear();
    return 0;
  }
  return markNamespace(cursor_, wholeText(namespaceId), currentNamespace_);
}

int KXBMessageIterator::setStrTypeID(const std::string& namespaceUri, const std::string& typeName) {
  std::string why = refusal(namespaceUri, "attribute", kTypeNamespaceAttr);
  // Both values are checked before either is written, so a refusal can't leave a new type beside
  // an old namespace. If both are bad, the namespace is the one reported.
  if (why.empty()) why = refusal(typeName, "attribute", kTypeAttr);
  if (!why.empty()) return refuseWrite(why);
  return markType(cursor_, namespaceUri, typeName);
}

// Only a zero namespace is left out. A zero type is written as "0", because wholeText never
// returns an empty string.
int KXBMessageIterator::setTypeID(int namespaceId, int typeId) {
  return markType(cursor_, namespaceId != 0 ? wholeText(namespaceId) : std::string(), wholeText(typeId));
}

// Zero removes the attribute here, whereas setNSID(0) leaves the element as it is.
int KXBMessageIterator::setItemNSID(int namespaceId) {
  pugi::xml_node node(cursor_);
  if (!isElement(node)) return -1;
  setOrRemoveAttribute(node, kItemNamespaceAttr, namespaceId != 0 ? wholeText(namespaceId) : std::string());
  return 0;
}

std::string KXBMessageIterator::getTypeName() const {
  return pugi::xml_node(cursor_).attribute(kTypeAttr).value();
}

// Gives 0 both when the mark is missing and when it is not a whole number, such as a namespace set
// by setStrNSID as a URI. getStrNSID returns the raw text and tells these apart.
int KXBMessageIterator::getNSID() const {
  int id = 0;
  return parseWhole(pugi::xml_node(cursor_).attribute(kNamespaceAttr).value(), id) ? id : 0;
}

std::string KXBMessageIterator::getStrNSID() const {
  return pugi::xml_node(cursor_).attribute(kNamespaceAttr).value();
}

std::string KXBMessageIterator::getTypeNamespace() const {
  return pugi::xml_node(cursor_).attribute(kTypeNamespaceAttr).value();
}

int KXBMessageIterator::getItemNSID() const {
  int id = 0;
  return parseWhole(pugi::xml_node(cursor_).attribute(kItemNamespaceAttr).value(), id) ? id : 0;
}

// ---- values -------------------------------------------------------------------------

namespace {

// The element a value accessor works on: the cursor itself for the empty key.
pugi::xml_node valueNode(pugi::xml_node_struct* cursor, int id) {
  pugi::xml_node node(cursor);
  // The child may be missing; the node is then empty, and the read helpers below turn that into
  // -1.
  return isIdEmpty(id) ? node : node.child(IdName(id).c_str());
}

pugi::xml_node valueNode(pugi::xml_node_struct* cursor, pugi::xml_node_struct* root, const std::string& name) {
  pugi::xml_node node(cursor);
  return name.empty() ? node : resolveName(node, pugi::xml_node(root), name);
}

// An element without text reads as an empty string and counts as success; only a missing node
// fails.
int readText(const pugi::xml_node& node, std::string& value) {
  if (!node) return -1;
  value.assign(textOf(node));
  return 0;
}

// A missing element leaves the last-error text alone, so that callers can tell "not
// given" from "given wrong".
int readBase64(const pugi::xml_node& node, std::string& value) {
  if (!node) return -1;
  // Trimming lets the encoded text stand on lines of its own inside the element.
  if (Base64::decode(trimmed(textOf(node)), value) == 0) return 0;
  // A text node has no name, so the message names the element around it.
  setErrorMessage("element %s holds invalid Base64", (isElement(node) ? node : node.parent()).name());
  return -1;
}

// Missing, empty, malformed and out-of-range all give -1, and value is left untouched in each
// case.
template <class Int>
int readWhole(const pugi::xml_node& node, Int& value) {
  return (node && parseWhole(textOf(node), value)) ? 0 : -1;
}

int readBool(const pugi::xml_node& node, bool& value) { return (node && parseBool(textOf(node), value)) ? 0 : -1; }

// Writes text into the current element (empty key) or into a new child with the key; a
// refused text leaves no child behind.
template <class Key>
int writeText(KXBMessageIterator& it, const std::string& text, const Key& key) {
  if (isIdEmpty(key)) return it.putText(text);
  // Each keyed write appends a new child, even if one with the same key exists. Reads by key find
  // the first of them.
  if (it.addChild(key) != 0) return -1;
  if (it.putText(text) != 0) {
    // removeElement puts the cursor back on the parent, as leaveElement does on success, so the
    // caller's cursor ends where it began either way.
    it.removeElement();
    return -1;
  }
  it.leaveElement();
  return 0;
}

}  // namespace

int KXBMessageIterator::getValue(std::string& value, int id) const {
  const pugi::xml_node node = valueNode(cursor_, id);
  // The node is looked up once and serves both the read and the failure note. Its handle is null
  // when the key matched nothing.
  return notingFailure(readText(node, value), node.internal_object());
}

int KXBMessageIterator::getValue(std::string& value, const std::string& name) const {
  const pugi::xml_node node = valueNode(cursor_, message_->rootNode(), name);
  return notingFailure(readText(node, value), node.internal_object());
}

int KXBMessageIterator::getValueBase64(std::string& value, int id) const {
  const pugi::xml_node node = valueNode(cursor_, id);
  return notingFailure(readBase64(node, value), node.internal_object());
}

int KXBMessageIterator::getValueBase64(std::string& value, const std::string& name) const {
  const pugi::xml_node node = valueNode(cursor_, message_->rootNode(), name);
  return notingFailure(readBase64(node, value), node.internal_object());
}

int KXBMessageIterator::putValue(const std::string& value, int id) { return writeText(*this, value, id); }

int KXBMessageIterator::putValue(const std::string& value, const std::string& name) {
  return writeText(*this, value, name);
}

// Encoding comes before the character check in putText, so bytes that XML can't carry, NUL
// included, can be stored this way.
int KXBMessageIterator::putValueBase64(const std::string& value, int id) {
  return writeText(*this, Base64::encode(value), id);
}

int KXBMessageIterator::putValueBase64(const std::string& value, const std::string& name) {
  return writeText(*this, Base64::encode(value), name);
}

// The range is that of the 32-bit type: "2147483648" fails here and leaves value alone, but
// getValueInt64 reads it.
int KXBMessageIterator::getValueInt(std::int32_t& value, int id) const {
  const pugi::xml_node node = valueNode(cursor_, id);
  return notingFailure(readWhole(node, value), node.internal_object());
}

int KXBMessageIterator::getValueInt(std::int32_t& value, const std::string& name) const {
  const pugi::xml_node node = valueNode(cursor_, message_->rootNode(), name);
  return notingFailure(readWhole(node, value), node.internal_object());
}

int KXBMessageIterator::getValueInt64(std::int64_t& value, int id) const {
  const pugi::xml_node node = valueNode(cursor_, id);
  return notingFailure(readWhole(node, value), node.internal_object());
}

int KXBMessageIterator::getValueInt64(std::int64_t& value, const std::string& name) const {
  const pugi::xml_node node = valueNode(cursor_, message_->rootNode(), name);
  return notingFailure(readWhole(node, value), node.internal_object());
}

int KXBMessageIterator::putValueInt(std::int32_t value, int id) { return writeText(*this, wholeText(value), id); }

int KXBMessageIterator::putValueInt(std::int32_t value, const std::string& name) {
  return writeText(*this, wholeText(value), name);
}

int KXBMessageIterator::putValueInt64(std::int64_t value, int id) { return writeText(*this, wholeText(value), id); }

int KXBMessageIterator::putValueInt64(std::int64_t value, const std::string& name) {
  return writeText(*this, wholeText(value), name);
}

int KXBMessageIterator::getValueBool(bool& value, int id) const {
  const pugi::xml_node node = valueNode(cursor_, id);
  return notingFailure(readBool(node, value), node.internal_object());
}

int KXBMessageIterator::getValueBool(bool& value, const std::string& name) const {
  const pugi::xml_node node = valueNode(cursor_, message_->rootNode(), name);
  return notingFailure(readBool(node, value), node.internal_object());
}

// Writes the words only, although reading also takes "1" and "0".
int KXBMessageIterator::putValueBool(bool value, int id) {
  return writeText(*this, std::string(value ? "true" : "false"), id);
}

int KXBMessageIterator::putValueBool(bool value, const std::string& name) {
  return writeText(*this, std::string(value ? "true" : "false"), name);
}

int KXBMessageIterator::putText(const std::string& text) {
  pugi::xml_node node(cursor_);
  // The check runs before any change, so a refused text leaves the old one in place.
  const std::string why = refusal(text, "element", (isElement(node) ? node : node.parent()).name());
  if (!why.empty()) return refuseWrite(why);
  if (!isElement(node)) return node.set_value(text.c_str(), text.size()) ? 0 : -1;
  // Sets the first text child, or adds one if there is none. Child elements stay.
  return node.text().set(text.c_str(), text.size()) ? 0 : -1;
}

std::string KXBMessageIterator::getText() const { return textOf(pugi::xml_node(cursor_)); }

// Reports the reason twice, in the last-error text and to the message itself, and returns -1 so
// that callers can pass the result straight on.
int KXBMessageIterator::refuseWrite(const std::string& why) {
  setErrorMessageText(why);
  message_->noteRefusedWrite(why);
  return -1;
}

// ---- attributes ---------------------------------------------------------------------

namespace {

bool isMarkAttribute(const std::string& name) {
  return name == kNamespaceAttr || name == kTypeAttr || name == kTypeNamespaceAttr || name == kItemNamespaceAttr;
}

}  // namespace

// Marks can be read through here too; only setAttribute shuts them out. A missing attribute gives
// -1 and leaves value alone, while an empty one gives 0.
int KXBMessageIterator::getAttribute(const std::string& name, std::string& value) const {
  pugi::xml_attribute attribute = pugi::xml_node(cursor_).attribute(name.c_str());
  if (!attribute) return -1;
  value.assign(attribute.value());
  return 0;
}

int KXBMessageIterator::setAttribute(const std::string& name, const std::string& value) {
  pugi::xml_node node(cursor_);
  // The four mark names are refused because they have their own setters, and the namespace setters
  // must keep currentNamespace_ in step with the attribute. A bad name returns -1 without an error
  // text.
  if (!isElement(node) || !isValidName(name) || isMarkAttribute(name)) return -1;
  const std::string why = refusal(value, "attribute", name.c_str());
  if (!why.empty()) return refuseWrite(why);
  pugi::xml_attribute attribute = node.attribute(name.c_str());
  if (!attribute) attribute = node.append_attribute(name.c_str());
  // An empty value is stored as an empty attribute, unlike the marks, where it means removal.
  return attribute.set_value(value.c_str(), value.size()) ? 0 : -1;
}

}  // namespace KXB
