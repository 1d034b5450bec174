#include "CatalogueWrites.h"

#include "Mirror/KXBTemplateCatalogue.h"
#include "kxb/KXBDeadlockRetry.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/mirror/MirrorDictionary.h"
#include "sqbind/AException.h"

namespace KXB::PackageListMonitor {

namespace {

// Runs write in a transaction of its own and commits it; 0, or -1 after a failure.
template <class Write>
int writeCatalogue(Write&& write) {
  try {
    retryDeadlockVictim([&] {
      KXBMirrorDictionaryScope dictionaries;
      KXBRdbmsTran tran;
      write(tran);
      tran.commit();
      if (tran.isOutermost()) dictionaries.commit();
    });
    return 0;
  } catch (const AException& e) {
    // A remembered dictionary id that was wrong can only show as a failure: look again.
    forgetMirrorIds();
    onRdbmsError(e);
    return -1;
  }
}

}  // namespace

int applyOwnChange(const KXBPackageListModificationData& change) {
  return writeCatalogue(
      [&](const KXBRdbmsTran& tran) { KXBTemplateCatalogue::applyPackageListModification(change, tran); });
}

int replaceNodeDeployments(const KXBEID& node, const KXBPackageListModificationData& change) {
  return writeCatalogue([&](const KXBRdbmsTran& tran) {
    KXBTemplateCatalogue::removeNodeDeployments(node, tran);
    KXBTemplateCatalogue::applyPackageListModification(change, tran);
  });
}

}  // namespace KXB::PackageListMonitor
