#include "kxb/KXBOperatorAsyncPrototype.h"

namespace KXB {

// Out of line so the class's vtable has one home (this library).
KXBOperatorAsyncPrototype::KXBOperatorAsyncPrototype() = default;
KXBOperatorAsyncPrototype::~KXBOperatorAsyncPrototype() = default;

}  // namespace KXB
