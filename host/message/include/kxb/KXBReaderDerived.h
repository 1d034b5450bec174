// KXBReaderDerived<Base, Derived>: reads a polymorphic value at the current element into
// a shared handle: the element's type name picks the factory of the registry
// (KXBDerivedParserFactory<Base, Derived>); without one, the registry's default factory
// when useDefault is set, else -1. On 0 the handle owns the new object; otherwise it
// keeps what it held. KXBReaderDerivedList reads a sequence of such values, one per item.
#pragma once

#include <memory>
#include <string>

#include "kxb/KXBDerivedParserFactory.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBReaderListT.h"

namespace KXB {

template <class Base, class Derived = Base>
class KXBReaderDerived {
 public:
  explicit KXBReaderDerived(bool useDefault = false) : useDefault(useDefault) {}

  // Handle: boost::shared_ptr or std::shared_ptr of Derived or of const Derived.
  template <class Handle>
  int operator()(const KXBMessageIterator& it, Handle& handle) const {
    using Factory = KXBDerivedParserFactory<Base, Derived>;
    const auto& data = Factory::factoryData();
    const Factory* factory = nullptr;
    const auto entry = data->factories.find(it.getTypeName());
    if (entry != data->factories.end() && entry->second != nullptr) {
      factory = entry->second;
    } else if (useDefault) {
      factory = data->defaultFactory;
    }
    if (factory == nullptr) return -1;
    Derived* object = nullptr;
    const int result = factory->parse(it, object);
    if (result == 0) handle.reset(object);
    return result;
  }

  bool useDefault;
};

template <class IdT, class Base, class Derived = Base,
          template <class> class ListData = KXBReaderListDataT>
class KXBReaderDerivedList : public KXBReaderListT<IdT, ListData<KXBReaderDerived<Base, Derived>>> {
 public:
  KXBReaderDerivedList(const IdT& itemId, KXBReaderFlags flags, bool useDefault)
      : KXBReaderListT<IdT, ListData<KXBReaderDerived<Base, Derived>>>(
            itemId, flags, ListData<KXBReaderDerived<Base, Derived>>(KXBReaderDerived<Base, Derived>(useDefault))) {}
};

}  // namespace KXB

#include "kxb/KXBMessageIterator.h"
