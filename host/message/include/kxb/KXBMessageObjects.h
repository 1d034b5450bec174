// The object members of KXBMessageIterator (getObj, getObject, putObj, putObject,
// putObjectInternal). Included by KXBMessageIterator.h, after the templates they use.
#pragma once

#include "kxb/Debug.h"
#include "kxb/KXBMessageIterator.h"

namespace KXB {

// With the empty key the reader runs where the cursor stands, and its result comes back as is.
// With any other key KXBReaderIDT moves into the first such child, runs the reader there and moves
// back out; a missing child gives -1 and is noted on the message.
template <class T, class Reader>
int KXBMessageIterator::getObject(T& value, const Reader& reader, int id) const {
  if (isIdEmpty(id)) return reader(*this, value);
  return KXBReaderIDT<int, Reader>(id, KXBReaderRequired, reader)(*this, value);
}

template <class T, class Reader>
int KXBMessageIterator::getObject(T& value, const Reader& reader, const std::string& name) const {
  if (isIdEmpty(name)) return reader(*this, value);
  return KXBReaderIDT<std::string, Reader>(name, KXBReaderRequired, reader)(*this, value);
}

template <class T>
int KXBMessageIterator::getObj(T& value, int id) const {
  return getObject(value, typename KXBValueTraits<T>::reader_type(), id);
}

template <class T>
int KXBMessageIterator::getObj(T& value, const std::string& name) const {
  return getObject(value, typename KXBValueTraits<T>::reader_type(), name);
}

template <class T, class Writer>
int KXBMessageIterator::putObjectInternal(const T& value, const Writer& writer) {
  // Writer's marks come from static members, so they depend on its type and not on the object
  // passed in.
  const char* namespaceUri = Writer::getStrNSID();
  const char* typeName = Writer::getStrTypeID();
  if (!KXB_CHECK(KXB_MESSAGE_COMPONENT, namespaceUri != nullptr && typeName != nullptr)) return -1;
  const int namespaceId = Writer::getNSID();
  bool namespaceSet = false;
  // A numeric namespace wins over a URI. KXBPolicy::Writer, with namespace 309 and type 144, takes
  // setNSID(309) here and setTypeID(309, 144) below.
  if (namespaceId != 0) {
    setNSID(namespaceId);
    namespaceSet = true;
  } else if (*namespaceUri != '\0') {
    setStrNSID(namespaceUri);
    namespaceSet = true;
  }
  const int typeId = Writer::getTypeID();
  // A type id of 100 or less is not written as a number: the type name is used instead, and if
  // that is empty the element gets no type mark.
  if (typeId > 100) {
    setTypeID(namespaceId, typeId);
  } else if (*typeName != '\0') {
    setStrTypeID(namespaceUri, typeName);
  }
  // The marks go on first, while the cursor still stands on the element they belong to.
  const int result = writer(*this, value);
  // Runs when the writer failed too, so the namespace does not carry over to later writes; the
  // element keeps its mark.
  if (namespaceSet) setNSID(0);
  return result;
}

template <class IdT, class T, class Writer>
int KXBMessageIterator::putObjectById(const T& value, const Writer& writer, const IdT& id) {
  if (isIdEmpty(id)) return putObjectInternal(value, writer);
  // Replace, not add: only the first child with the key goes. firstChild, not seek: a
  // by-name seek follows '/' paths, and the path's element would be removed before the
  // writer refuses the key.
  if (firstChild(id) == 0) removeElement();
  // removeElement left the cursor on the parent, so the writer starts from the same element
  // whether or not a child was replaced.
  return KXBWriterIDT<IdT, Writer>(id, writer)(*this, value);
}

template <class T, class Writer>
int KXBMessageIterator::putObject(const T& value, const Writer& writer, int id) {
  return putObjectById(value, writer, id);
}

template <class T, class Writer>
int KXBMessageIterator::putObject(const T& value, const Writer& writer, const std::string& name) {
  return putObjectById(value, writer, name);
}

template <class T>
int KXBMessageIterator::putObj(const T& value, int id) {
  return putObject(value, typename KXBValueTraits<T>::writer_type(), id);
}

template <class T>
int KXBMessageIterator::putObj(const T& value, const std::string& name) {
  return putObject(value, typename KXBValueTraits<T>::writer_type(), name);
}

}  // namespace KXB
