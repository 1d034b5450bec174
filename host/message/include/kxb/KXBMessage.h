// KXBMessage: one message tree (request, answer, event, configuration, stored record).
// The tree is an XML document (pugixml) held behind a pointer so that users need not
// include pugixml. Elements are keyed by a numeric element id of the message dictionary
// or by a name; the text form is described in host/message/README.md.
//
// Ownership: a message is a plain owned object. Whoever receives a KXBMessage* owns it
// and ends it with release() (or delete, or a std::unique_ptr). copy() makes an
// independent deep copy. Iterators point into the tree: a message must outlive every
// iterator made over it; removing an element invalidates iterators standing on it or
// below it, clear() those below the root, and fromText() every iterator of the message.
//
// Thread-safety: thread-compatible. One thread at a time may use a message and its
// iterators; distinct messages are independent.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace KXB {

class KXBMessageIterator;

class KXBMessage {
 public:
  // Flags of the text form. Any other bits are ignored, so callers may pass their own
  // host-defined flag values unchanged.
  enum TextFlags : int {
    TextCompact = 0,  // one line, no added whitespace: the wire form
    TextIndent = 1,   // one element per line, two-blank indent: files and fixtures
  };

  // The root element's name when none is given.
  static constexpr const char* defaultRootName = "message";

  // An empty message: a root element without children.
  KXBMessage();
  explicit KXBMessage(const std::string& rootName);
  ~KXBMessage();

  KXBMessage(const KXBMessage&) = delete;  // deep copies are explicit: copy()
  KXBMessage& operator=(const KXBMessage&) = delete;

  // A deep copy owned by the caller. flags are accepted for callers that pass a
  // host-defined value; they change nothing.
  KXBMessage* copy(int flags = 0) const;

  // Ends a message received by pointer (the same as delete).
  void release();

  // A new iterator on the root element, owned by the caller (delete it). The const form
  // gives a read-only cursor: it moves and reads, but cannot change the tree.
  KXBMessageIterator* getIterator();
  const KXBMessageIterator* getIterator() const;

  // The root element's name; renaming keeps its children and marks.
  std::string getRootName() const;
  void setRootName(const std::string& name);

  // True when the root holds no child and no text.
  bool empty() const;

  // Drops every child, text and mark of the root, and any refused write; the root's
  // name stays.
  void clear();

  // Parses the text form, replacing the whole content (the root becomes the text's
  // document element). Only well-formed XML 1.0 in UTF-8 is read: bytes that are not
  // UTF-8, characters XML does not allow (also as character references, "&#0;" among
  // them), a document type declaration or text outside the root are refused like broken
  // structure. Returns 0; otherwise -1 with the last-error text saying what is wrong,
  // and the message is unchanged.
  int fromText(std::string_view text, int flags = 0);

  // Appends the text form to out; it is always well-formed. Returns 0; -1, with the
  // last-error text set, when a value write into this message was refused because XML
  // cannot carry it (the iterator's value and attribute writers say so): the text then
  // lacks that value, and a caller must not pass it on as the message. The string form
  // is for callers that know the message whole (fixtures, tests).
  int toText(std::string& out, int flags = TextCompact) const;
  std::string toText(int flags = TextCompact) const;

  // The last required element that a reader of this message could not read, as a client
  // may be told it: "element _1866 is missing", "element _2251/_2257 holds 'x'". Empty
  // when no read failed. readFailureCount() grows with every failure noted, so a reader
  // can tell whether a deeper reader already explained its own failure.
  const std::string& readFailure() const { return readFailure_; }
  // The path of that element ("_2251/_2257"); empty when no read failed.
  const std::string& readFailureElement() const { return readFailureElement_; }
  unsigned readFailureCount() const { return readFailureCount_; }

 protected:
  // The root element; for the iterator.
  pugi::xml_node_struct* rootNode() const;

 private:
  friend class KXBMessageIterator;
  // Keeps the first refused value write (the iterator calls it); toText reports it.
  void noteRefusedWrite(const std::string& why);
  // Keeps the latest read failure (the iterator calls it from const reads).
  void noteReadFailure(std::string element, std::string detail);

  std::unique_ptr<pugi::xml_document> document_;  // never null
  std::string refusedWrite_;                      // empty unless a value write was refused
  std::string readFailure_;                       // the latest, see readFailure()
  std::string readFailureElement_;
  unsigned readFailureCount_ = 0;
};

}  // namespace KXB
