#include "kxb/KXBRequestContextPrototype.h"

#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

KXBRequestContextPrototype::KXBRequestContextPrototype(KXBAccessProviderSP accessProvider)
    : accessProvider(std::move(accessProvider)) {}

KXBRequestContextPrototype::~KXBRequestContextPrototype() = default;

}  // namespace KXB
