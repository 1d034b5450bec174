/*
 * Gives local requests their own type of context. createContext makes it, and getContextLocal
 * relies on that when it casts back unchecked, so an override of createContext must still return a
 * KXBRequestContextLocalPrototype or a type derived from it.
 */
#include "kxb/KXBRequestLocal.h"

namespace KXB {

KXBRequestLocal::~KXBRequestLocal() = default;

KXBRequestContextSP KXBRequestLocal::createContext() const {
  return KXBRequestContextSP(new KXBRequestContextLocalPrototype(accessProvider_));
}

KXBRequestContextLocalSP KXBRequestLocal::getContextLocal() {
  return KXBRequestContextLocalSP(static_cast<KXBRequestContextLocalPrototype*>(getContext().get()));
}

// Empty if the request is asynchronous, has no handler, or has a handler of another type.
KXBRequestSyncHandlerSP KXBRequestLocal::getProgressHandler() {
  KXBRequestContextSP context = getContext();
  if (!context->synchronous || !context->handler) return {};
  return KXBRequestSyncHandlerSP(dynamic_cast<KXBRequestSyncHandlerPrototype*>(context->handler.get()));
}

}  // namespace KXB
