// KXBRequestModificator<K>: the modifier interface of functionality kind K. Every
// modifier returns getThis(), the object as K, so modifiers and the kind's operations
// chain in one expression:  node.remote(id, false).timeout(30, true).someOperation(...)
#pragma once

#include <string>

#include "kxb/KXBConnectionPrototype.h"
#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

template <class K>
class KXBRequestModificator {
 public:
  virtual ~KXBRequestModificator() = default;
  virtual int beginTransaction() = 0;
  virtual int endTransaction(const KXBRequestHandlerSP& handler) = 0;
  virtual K& async(const KXBRequestHandlerSP& handler, const std::string& name) = 0;
  virtual K& sync(const KXBRequestHandlerSP& handler, const std::string& name) = 0;
  virtual K& timeout(int seconds, bool flag) = 0;
  virtual K& remote(const std::string& address, bool flag) = 0;
  virtual K& priority(int value) = 0;
  virtual K& exclusive() = 0;
  virtual K& connection(const KXBConnectionSP& connection) = 0;
  virtual K& progress(bool on) = 0;
  virtual K& log(bool on) = 0;
  virtual K& session(const std::string& name) = 0;
  virtual K& store() = 0;
  virtual K& getThis() = 0;
};

}  // namespace KXB
