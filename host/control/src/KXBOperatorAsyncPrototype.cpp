#include "kxb/KXBOperatorAsyncPrototype.h"

namespace KXB {

KXBOperatorAsyncPrototype::KXBOperatorAsyncPrototype() = default;
KXBOperatorAsyncPrototype::~KXBOperatorAsyncPrototype() = default;

void KXBOperatorAsyncPrototype::handleIncoming(KXBMessage* request, const AccesserHandle& accesser) {
  KXBOperatorFunctionalPrototype::handleIncoming(request, accesser);
}

void KXBOperatorAsyncPrototype::disconnect(AccesserHandle) {}

}  // namespace KXB
