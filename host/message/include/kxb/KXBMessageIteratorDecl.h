// The class of KXBMessageIterator without its template members; include
// "kxb/KXBMessageIterator.h", which adds them.
//
// KXBMessageIterator: a cursor in a KXBMessage. It stands on one element (or, after
// enterText, on an element's text) and moves into children, to siblings and back out.
//
// Element keys: a child is named either by a numeric element id of the message
// dictionary (int; 0 is the empty id and means "the current element") or by a name
// (std::string; "" is the empty id). A by-name key may be a path of names separated by
// '/' ("data/management_node/configuration"); a path that starts with '/' starts at the
// root. Numeric ids and names are two spellings of one key space: the id 2245 is the
// element named "_2245" (host/message/README.md).
//
// Contracts every caller relies on:
// - Moves (seek, firstChild, nextSibling, enterText, leaveElement) return 0 on success;
//   on failure they return nonzero and leave the cursor exactly where it was.
// - Moves and reads are const: a const iterator is a read-only cursor over the message.
//   Writes need a non-const iterator.
// - Value accessors with an id other than 0 work on the first child with that id and
//   leave the cursor where it was.
// - Marks (namespace, type, item namespace) are attributes of the element under the
//   cursor; setNSID(0) only ends the iterator's current namespace and never unmarks an
//   element, so the write sequence of putObjectInternal keeps its marks.
//
// The members are virtual so that tests and special messages can observe or replace them.
// Lifetime: the message must outlive the iterator; removeElement of an element makes
// other iterators standing on or below it invalid.
// Thread-safety: as the message: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "kxb/KXBMessageFwd.h"

namespace pugi {
struct xml_node_struct;
}  // namespace pugi

namespace KXB {

class KXBMessageIterator {
 public:
  // On the message's root element.
  explicit KXBMessageIterator(KXBMessage& message);
  // A second cursor at the same place of the same message.
  KXBMessageIterator(const KXBMessageIterator&) = default;
  KXBMessageIterator& operator=(const KXBMessageIterator&) = default;
  virtual ~KXBMessageIterator();

  // ---- moves (the cursor is not content: const) -----------------------------------
  // To the parent element; nonzero at the root.
  virtual int leaveElement() const;
  // Into the first child with that name (or along that path).
  virtual int seek(const std::string& name) const;
  // Into the first child with that id.
  virtual int seek(int id) const;
  // Into the first child with that key / on to the next sibling with that key.
  virtual int firstChild(const std::string& name) const;
  virtual int nextSibling(const std::string& name) const;
  virtual int firstChild(int id) const;
  virtual int nextSibling(int id) const;
  // 0 when the element under the cursor has a child with that key; never moves.
  virtual int hasChild(int id) const;
  virtual int hasChild(const std::string& name) const;
  // True when the element under the cursor has a child element of any key (a value is
  // text only; a record has children).
  bool hasChildElements() const;
  // Into the text of the element under the cursor; nonzero when it has none.
  virtual int enterText() const;
  // Back to the root element.
  virtual void toRoot() const;
  // True on the root element.
  bool atRoot() const;

  // ---- the element under the cursor ---------------------------------------------------
  // Its numeric id, or 0 when it is keyed by a name (or the cursor is on text).
  int getElementID() const;
  // Its name as written in the text form ("_2245" for id 2245).
  std::string getElementName() const;

  // ---- structure ----------------------------------------------------------------------
  // Creates a child (last among its siblings) and moves into it. Nonzero for the empty
  // key, for a name that is not a valid element name, or when the cursor is on text.
  virtual int addChild(const std::string& name);
  virtual int addChild(int id);
  // Deletes the element under the cursor with its content and moves to its parent.
  // Nonzero (nothing deleted) at the root.
  virtual int removeElement();

  // ---- namespace and type marks ------------------------------------------------------
  virtual int setStrNSID(const std::string& namespaceUri);
  virtual int setStrTypeID(const std::string& namespaceUri, const std::string& typeName);
  virtual int setItemNSID(int namespaceId);
  // Marks the element with a numeric namespace; 0 ends the iterator's current namespace.
  virtual int setNSID(int namespaceId);
  virtual int setTypeID(int namespaceId, int typeId);
  // The element's type name (a numeric type in decimal); empty when it has none.
  virtual std::string getTypeName() const;
  // The element's own namespace mark: numeric (0 when none or a URI) and as written.
  int getNSID() const;
  std::string getStrNSID() const;
  // The namespace of the type mark; empty when none.
  std::string getTypeNamespace() const;
  int getItemNSID() const;
  // The namespace the iterator is writing in: the last one set, until setNSID(0).
  const std::string& getCurrentNamespace() const { return currentNamespace_; }

  // ---- values -------------------------------------------------------------------------
  // Readers fill value and return 0; nonzero (value unchanged) when the element is
  // missing or its text is not of the value's form. getValueBase64 also sets the
  // last-error text ("element _1026 holds invalid Base64") for text that is not Base64,
  // and leaves it alone for a missing element. Writers with id/name 0/"" set the
  // text of the current element; with a key they add a new child holding the value.
  // Every writer of text (values, putText, setAttribute, the string marks) refuses a
  // value XML cannot carry (not UTF-8, or a character outside XML's set, NUL among them):
  // nonzero, nothing written, the last-error text naming the element or attribute, and
  // the message's toText then fails too, so an answer missing that value is not sent as
  // if whole.
  virtual int getValueBase64(std::string& value, int id = 0) const;
  virtual int getValue(std::string& value, int id = 0) const;
  virtual int putValueBase64(const std::string& value, int id = 0);
  virtual int putValue(const std::string& value, int id = 0);
  virtual int getValue(std::string& value, const std::string& name) const;
  virtual int putValue(const std::string& value, const std::string& name);
  virtual int getValueBase64(std::string& value, const std::string& name) const;
  virtual int putValueBase64(const std::string& value, const std::string& name);
  // Whole numbers in decimal; a text out of the type's range is unreadable.
  virtual int getValueInt(std::int32_t& value, int id = 0) const;
  virtual int getValueInt(std::int32_t& value, const std::string& name) const;
  virtual int getValueInt64(std::int64_t& value, int id = 0) const;
  virtual int getValueInt64(std::int64_t& value, const std::string& name) const;
  virtual int putValueInt(std::int32_t value, int id = 0);
  virtual int putValueInt(std::int32_t value, const std::string& name);
  virtual int putValueInt64(std::int64_t value, int id = 0);
  virtual int putValueInt64(std::int64_t value, const std::string& name);
  // Booleans: "true"/"false" written; "1"/"0" also read.
  virtual int getValueBool(bool& value, int id = 0) const;
  virtual int getValueBool(bool& value, const std::string& name) const;
  virtual int putValueBool(bool value, int id = 0);
  virtual int putValueBool(bool value, const std::string& name);

  // Text of the element under the cursor (or, after enterText, the text itself).
  virtual int putText(const std::string& text);
  virtual std::string getText() const;

  // Plain attributes of the element under the cursor, for envelopes that need them.
  // getAttribute returns nonzero when there is none. The mark attributes (ns, type,
  // type-ns, item-ns) are reserved: setAttribute refuses them.
  int getAttribute(const std::string& name, std::string& value) const;
  int setAttribute(const std::string& name, const std::string& value);

  // ---- read failures (KXBMessage::readFailure) -------------------------------------
  // Notes on the message that an element could not be read, so that a 400 answer can name
  // it: the element under the cursor, or its child with this key (missing, or holding what
  // its reader refused). The value readers note an element whose text they refuse; the
  // required readers (KXBReaderIDT, KXBReaderListT) a missing element and one whose inner
  // reader failed without a note of its own.
  void noteUnreadable() const;
  void noteUnreadableChild(int id) const;
  void noteUnreadableChild(const std::string& name) const;
  unsigned readFailureCount() const;

  // ---- objects (reader and writer templates; defined in KXBMessageObjects.h) --------
  // Reads value with its default reader (KXBValueTraits<T>::reader_type): with the empty
  // key from the current element itself, otherwise from the child with that key, which
  // is required.
  template <class T>
  int getObj(T& value, int id = 0) const;
  template <class T>
  int getObj(T& value, const std::string& name) const;
  // The same with a given reader.
  template <class T, class Reader>
  int getObject(T& value, const Reader& reader, int id = 0) const;
  template <class T, class Reader>
  int getObject(T& value, const Reader& reader, const std::string& name) const;
  // Writes value with its default writer: with the empty key into the current element,
  // otherwise as the child with that key, replacing the first such child if any.
  template <class T>
  int putObj(const T& value, int id = 0);
  template <class T>
  int putObj(const T& value, const std::string& name);
  template <class T, class Writer>
  int putObject(const T& value, const Writer& writer, int id = 0);
  template <class T, class Writer>
  int putObject(const T& value, const Writer& writer, const std::string& name);
  // Marks the current element with the writer's namespace and type, then runs it.
  template <class T, class Writer>
  int putObjectInternal(const T& value, const Writer& writer);

 protected:
  pugi::xml_node_struct* cursor() const { return cursor_; }

 private:
  template <class IdT, class T, class Writer>
  int putObjectById(const T& value, const Writer& writer, const IdT& id);
  void noteUnreadableNode(pugi::xml_node_struct* node) const;
  // Notes node when a value read of it failed although it is there; returns result.
  int notingFailure(int result, pugi::xml_node_struct* node) const {
    if (result != 0 && node != nullptr) noteUnreadableNode(node);
    return result;
  }
  // Refuses a text write: sets the last-error text to why and marks the message. -1.
  int refuseWrite(const std::string& why);

  KXBMessage* message_;                     // not owned
  mutable pugi::xml_node_struct* cursor_;  // element (or text node after enterText)
  std::string currentNamespace_;            // set by setNSID/setStrNSID, ended by setNSID(0)
};

}  // namespace KXB

