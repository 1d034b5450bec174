// A local library of the kind KXBPager: exports kitPagerInit / kitPagerFini / kitPagerKit.
#include "KitTestKinds.h"
#include "kxb/KXBLocalLibrary.h"

namespace {

class PagerLocal : public KXB::KXBPager {
 public:
  explicit PagerLocal(const KXB::KXBAccessProviderSP&) {}
  int page() override { return 7; }
};

// Internal linkage keeps this object apart from the mailer's gLibrary; init and fini below both
// act on this one instance.
KXB::KXBLocalLibrary<KXB::KXBPager, PagerLocal, &KXB::KXBLibFunctionality::getPagerMultiplexer> gLibrary;

}  // namespace

extern "C" __attribute__((visibility("default"))) int kitPagerInit() { return gLibrary.init(); }
extern "C" __attribute__((visibility("default"))) int kitPagerFini() { return gLibrary.fini(); }
// Hands out the kit's address as an untyped pointer, so a caller can compare it with another
// library's without knowing the type.
extern "C" __attribute__((visibility("default"))) void* kitPagerKit() {
  return &KXB::KXBFunctionality<KXB::KXBLibFunctionality>::kit();
}
