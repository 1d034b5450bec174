/*
 * Gives the asynchronous operator base its defaults; disconnect ignores its handle and does
 * nothing.
 */
#include "kxb/KXBOperatorAsyncPrototype.h"

namespace KXB {

KXBOperatorAsyncPrototype::KXBOperatorAsyncPrototype() = default;
KXBOperatorAsyncPrototype::~KXBOperatorAsyncPrototype() = default;

void KXBOperatorAsyncPrototype::disconnect(AccesserHandle) {}

}  // namespace KXB
