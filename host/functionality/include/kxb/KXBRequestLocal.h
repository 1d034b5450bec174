// KXBRequestLocal: the request side of a local implementation object. It keeps the
// access provider the object was built with; its contexts carry that provider. A local
// object runs its operations directly on the calling thread, so progress goes straight
// to the synchronous handler given with sync(), if any.
#pragma once

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBRequest.h"
#include "kxb/KXBRequestContextLocalPrototype.h"
#include "kxb/KXBRequestSyncHandlerPrototype.h"

namespace KXB {

class KXBRequestLocal : public virtual KXBRequest {
 public:
  explicit KXBRequestLocal(KXBAccessProviderSP accessProvider) : accessProvider_(std::move(accessProvider)) {}
  ~KXBRequestLocal() override;

  // Final: getContextLocal relies on every context of a local request being local.
  KXBRequestContextSP createContext() const final;

  // The context of this request (the one the modifiers write).
  KXBRequestContextLocalSP getContextLocal();
  // The synchronous handler given with sync(), or empty when there is none.
  KXBRequestSyncHandlerSP getProgressHandler();
  const KXBAccessProviderSP& getAccessProvider() const noexcept { return accessProvider_; }

 private:
  KXBAccessProviderSP accessProvider_;  // may be empty: no caller identity
};

}  // namespace KXB
