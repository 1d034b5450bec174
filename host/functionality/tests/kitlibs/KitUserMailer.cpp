// A local library of the kind KXBMailer: exports kitMailerInit / kitMailerFini / kitMailerKit.
#include "KitTestKinds.h"
#include "kxb/KXBLocalLibrary.h"

namespace {

class MailerLocal : public KXB::KXBMailer {
 public:
  explicit MailerLocal(const KXB::KXBAccessProviderSP&) {}
  // Differs from the 7 that the pager's class returns, so the number alone tells which
  // implementation answered.
  int mail() override { return 9; }
};

KXB::KXBLocalLibrary<KXB::KXBMailer, MailerLocal, &KXB::KXBLibFunctionality::getMailerMultiplexer> gLibrary;

}  // namespace

// C linkage keeps the name unmangled for dlsym, and default visibility exports it even from a
// build that hides symbols.
extern "C" __attribute__((visibility("default"))) int kitMailerInit() { return gLibrary.init(); }
extern "C" __attribute__((visibility("default"))) int kitMailerFini() { return gLibrary.fini(); }
extern "C" __attribute__((visibility("default"))) void* kitMailerKit() {
  return &KXB::KXBFunctionality<KXB::KXBLibFunctionality>::kit();
}
