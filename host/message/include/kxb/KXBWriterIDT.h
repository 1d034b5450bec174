// KXBWriterIDT: writes a value as a new child element with a given key: adds the child,
// marks it with the inner writer's namespace and type (putObjectInternal), runs the inner
// writer there, sets the item namespace when one was given, and leaves the child. The
// child stays in the message whatever the inner writer returns; the result is the inner
// writer's. The cursor ends where it started. KXBWriterID makes one.
#pragma once

#include "kxb/Debug.h"
#include "kxb/KXBElementId.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBWriterBase.h"

namespace KXB {

template <class IdT, class Writer, class NamespaceT = int>
class KXBWriterIDT : public KXBWriterBaseT<IdT> {
 public:
  // REQUIRES: id is not the empty key (a failed check, and every write gives -1).
  explicit KXBWriterIDT(const IdT& id, const Writer& writer = Writer())
      : writer_(writer), id_(id), itemNamespace_(KXBWriterBaseT<NamespaceT>::getEmptyID()) {}

  // The numeric namespace of the element's items (0 = none).
  void setItemNamespace(NamespaceT itemNamespace) { itemNamespace_ = itemNamespace; }

  template <class T>
  int operator()(KXBMessageIterator& it, const T& value) const {
    if (!KXB_CHECK(KXB_MESSAGE_COMPONENT, !isIdEmpty(id_))) return -1;
    if (it.addChild(id_) != 0) return -1;
    const int result = it.putObjectInternal(value, writer_);
    if (!isIdEmpty(itemNamespace_)) it.setItemNSID(itemNamespace_);
    it.leaveElement();
    return result;
  }

  const IdT& getID() const noexcept { return id_; }

 private:
  Writer writer_;  // copy of the inner writer
  IdT id_;
  NamespaceT itemNamespace_;
};

// The writer run in a new child with that id: KXBWriterID(KXBStringWriter(), 1010).
template <class Writer, class Id>
KXBWriterIDT<KXBElementId<Id>, Writer> KXBWriterID(const Writer& writer, const Id& id) {
  return KXBWriterIDT<KXBElementId<Id>, Writer>(id, writer);
}

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
