#include "CatalogueWrites.h"

#include "Mirror/KXBTemplateCatalogue.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "sqbind/AException.h"

namespace KXB::PackageListMonitor {

void applyOwnChange(const KXBPackageListModificationData& change) {
  try {
    KXBRdbmsTran tran;
    KXBTemplateCatalogue::applyPackageListModification(change, tran);
    tran.commit();
  } catch (const AException& e) {
    onRdbmsError(e);
  }
}

int replaceNodeDeployments(const KXBEID& node, const KXBPackageListModificationData& change) {
  try {
    KXBRdbmsTran tran;
    KXBTemplateCatalogue::removeNodeDeployments(node, tran);
    KXBTemplateCatalogue::applyPackageListModification(change, tran);
    tran.commit();
    return 0;
  } catch (const AException& e) {
    onRdbmsError(e);
    return -1;
  }
}

}  // namespace KXB::PackageListMonitor
