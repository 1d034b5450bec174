// KXBRequest: a request of a functionality kind; owns the request's context, made on
// first use by createContext (so a derived class decides what a context holds) and then
// kept for the request's life. Shared as a virtual base by the modifiers
// (KXBRequestModificatorImpl) and the local request (KXBRequestLocal).
// Not locked: a request belongs to one thread at a time.
#pragma once

#include "kxb/KXBRequestContextPrototype.h"

namespace KXB {

class KXBRequest {
 public:
  KXBRequest() = default;
  KXBRequest(const KXBRequest&) = delete;
  KXBRequest& operator=(const KXBRequest&) = delete;
  virtual ~KXBRequest();

  virtual KXBRequestContextSP createContext() const = 0;

  // A fresh handle to this request's context. REQUIRES: the object is fully constructed
  // (the first call makes the context through a virtual call).
  KXBRequestContextSP getContext();

 private:
  KXBRequestContextSP context_;
};

}  // namespace KXB
