// KXBHNLookupInfoType: one answer of a hardware-node lookup. The management node's
// lookup answers with none, so the type carries nothing yet.
#pragma once

namespace KXB {

struct KXBHNLookupInfoType {};

}  // namespace KXB
