// KXBDerivedParserFactory<Base, Derived>: the registry of parsers for polymorphic values
// read from messages. Each concrete type registers one factory under its type name (the
// "type" mark its writer puts on the element); KXBReaderDerived looks the element's type
// name up and lets the factory build and read the object.
//
// Registry data: one per <Base, Derived> pair, in a function-local static shared pointer
// created on first use (thread-safe static initialisation) and released at process exit.
// Every factory holds its own reference, so the data outlive each registered factory,
// whatever the order in which libraries unload. A template static local is unique in the
// process (GNU unique symbol), so every library that uses a registry sees the same one.
//
// Thread-safety: registration and deregistration (factory construction and destruction)
// happen at library load and unload, before and after requests run; look-ups from many
// threads at once are safe while no factory is being registered or removed.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "kxb/KXBMessageIteratorDecl.h"

namespace KXB {

// True for a registry entry (type name, factory) that names the given factory: how a
// factory finds its own entries when it deregisters.
template <class Factory>
class KXBIsFactoryEqual {
 public:
  explicit KXBIsFactoryEqual(const Factory* factory) : factory_(factory) {}

  template <class Entry>
  bool operator()(const Entry& entry) const {
    return entry.second == factory_;
  }

 private:
  const Factory* factory_;
};

template <class Base, class Derived = Base>
class KXBDerivedParserFactory {
 public:
  struct FactoryData {
    std::map<std::string, KXBDerivedParserFactory*> factories;       // by type name
    std::map<std::string, KXBDerivedParserFactory*> factoriesByType;  // by type key
    KXBDerivedParserFactory* defaultFactory = nullptr;
  };

  KXBDerivedParserFactory(const KXBDerivedParserFactory&) = delete;
  KXBDerivedParserFactory& operator=(const KXBDerivedParserFactory&) = delete;

  virtual ~KXBDerivedParserFactory() {
    if (data_->defaultFactory == this) data_->defaultFactory = nullptr;
    eraseFirst(data_->factories);
    eraseFirst(data_->factoriesByType);
  }

  // Creates an object of this factory's type and reads it from the current element.
  // 0 with *out set to the new object (owned by the caller); otherwise nothing created.
  virtual int parse(const KXBMessageIterator& it, Derived*& out) const = 0;
  // A new default-constructed object of this factory's type, owned by the caller.
  virtual Derived* create() const = 0;
  // The type name this factory was registered under.
  virtual const std::string& getTypeName() const = 0;

  // The registry; a reference, so a look-up per read costs no reference-count traffic.
  static const boost::shared_ptr<FactoryData>& factoryData() { return factoryInternalData(); }

 protected:
  // Registers this factory under typeName (a later registration of the same name takes
  // the name over) and, when typeKey is not empty, under typeKey in factoriesByType.
  // asDefault makes it the registry's default factory.
  explicit KXBDerivedParserFactory(const std::string& typeName, const std::string& typeKey = std::string(),
                                   bool asDefault = false)
      : data_(factoryInternalData()) {
    if (!typeName.empty()) data_->factories[typeName] = this;
    if (!typeKey.empty()) data_->factoriesByType[typeKey] = this;
    if (asDefault) data_->defaultFactory = this;
  }

 private:
  static const boost::shared_ptr<FactoryData>& factoryInternalData() {
    static const boost::shared_ptr<FactoryData> data = boost::make_shared<FactoryData>();
    return data;
  }

  // Removes the first entry that names this factory (a name taken over by a later
  // factory keeps that factory).
  void eraseFirst(std::map<std::string, KXBDerivedParserFactory*>& factories) {
    const auto entry =
        std::find_if(factories.begin(), factories.end(), KXBIsFactoryEqual<KXBDerivedParserFactory>(this));
    if (entry != factories.end()) factories.erase(entry);
  }

  boost::shared_ptr<FactoryData> data_;  // keeps the registry alive while this exists
};

// The usual factory: Concrete is default-constructible and read at the current element by
// Reader (KXBValueTraits<Concrete>::reader_type by default).
template <class Base, class Derived, class Concrete, class Reader>
class KXBDerivedParserFactoryT : public KXBDerivedParserFactory<Base, Derived> {
 public:
  explicit KXBDerivedParserFactoryT(const std::string& typeName, const std::string& typeKey = std::string(),
                                    bool asDefault = false)
      : KXBDerivedParserFactory<Base, Derived>(typeName, typeKey, asDefault), typeName_(typeName) {}

  int parse(const KXBMessageIterator& it, Derived*& out) const override {
    Concrete* object = new Concrete();
    if (Reader()(it, *object) != 0) {
      delete object;
      return -1;
    }
    out = object;
    return 0;
  }
  Derived* create() const override { return new Concrete(); }
  const std::string& getTypeName() const override { return typeName_; }

 private:
  std::string typeName_;
};

}  // namespace KXB
