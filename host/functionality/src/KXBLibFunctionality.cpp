#include "kxb/KXBLibFunctionality.h"

namespace KXB {

KXBLibFunctionality::KXBLibFunctionality() = default;
KXBLibFunctionality::~KXBLibFunctionality() = default;

// Constructed when kxbfunctionality is initialised, before any library that links it;
// destroyed after them (see KXBFunctionality.h).
template <>
KXBLibFunctionality KXBFunctionality<KXBLibFunctionality>::m_kit{};

}  // namespace KXB
