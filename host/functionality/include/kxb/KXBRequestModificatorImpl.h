// KXBRequestModificatorImpl<K>: the host's modifiers. It has no data of its own: every
// modifier writes a field of the request's context (KXBRequest::getContext) and returns
// getThis(). beginTransaction, endTransaction and getThis are left to the request kind.
#pragma once

#include "kxb/KXBRequest.h"
#include "kxb/KXBRequestModificator.h"

namespace KXB {

// Turns chained calls on a functionality object into settings of its request; nothing is sent or
// validated here, so repeating a modifier simply replaces the earlier value. KXBRequest is a
// virtual base, so a class that also inherits it through its request side, as
// KXBRequestModificatorLocal does, has one context for both.
template <class K>
class KXBRequestModificatorImpl : public virtual KXBRequestModificator<K>, public virtual KXBRequest {
 public:
  ~KXBRequestModificatorImpl() override = default;

  K& async(const KXBRequestHandlerSP& handler, const std::string& name) override { return call(false, handler, name); }
  K& sync(const KXBRequestHandlerSP& handler, const std::string& name) override { return call(true, handler, name); }
  K& timeout(int seconds, bool flag) override {
    auto context = getContext();
    context->timeoutSeconds = seconds;
    context->timeoutFlag = flag;
    // The this-> is required: getThis comes from a base that depends on K, where unqualified
    // lookup doesn't search.
    return this->getThis();
  }
  K& remote(const std::string& address, bool flag) override {
    auto context = getContext();
    context->remoteAddress = address;
    context->remoteFlag = flag;
    return this->getThis();
  }
  K& priority(int value) override {
    getContext()->priority = value;
    return this->getThis();
  }
  K& exclusive() override {
    getContext()->exclusive = true;
    return this->getThis();
  }
  K& connection(const KXBConnectionSP& connection) override {
    getContext()->connection = connection;
    return this->getThis();
  }
  K& progress(bool on) override {
    getContext()->progress = on;
    return this->getThis();
  }
  K& log(bool on) override {
    getContext()->log = on;
    return this->getThis();
  }
  K& session(const std::string& name) override {
    getContext()->session = name;
    return this->getThis();
  }
  // As with exclusive, the flag can only be switched on; no modifier here clears it.
  K& store() override {
    getContext()->store = true;
    return this->getThis();
  }

 private:
  // The last of async and sync wins, except that an empty name keeps the earlier one: async(a,
  // "copy") then sync(b, "") leaves handler b, synchronous true and name "copy".
  K& call(bool synchronous, const KXBRequestHandlerSP& handler, const std::string& name) {
    auto context = getContext();
    context->handler = handler;
    if (!name.empty()) context->name = name;
    context->synchronous = synchronous;
    return this->getThis();
  }
};

}  // namespace KXB
