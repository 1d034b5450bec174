// KXBTemplateCatalogue: brings the container template catalogue (KX_Template,
// KX_OSTemplate, KX_ApplicationTemplate, KX_TemplateVersion, KX_TemplateDeployment,
// KX_TemplateTechnology) into line with a node's package list: a change set (add, remove,
// update) or, for a whole list, removeNodeDeployments followed by an add.
//
// Everything runs in the caller's transaction, which the caller commits: nothing here
// commits, catches or logs. A database failure leaves as AException, so the caller's
// rollback applies a change set whole or not at all.
//
// Rows other than deployments are never deleted. A deployment is unique per node and
// version: adding one that exists updates it. An application package whose OS template
// is not deployed on the node sits on a placeholder OS template (complete 0), made once
// and found again on later lists; an OS-template package of that name and platform
// completes it.
#pragma once

#include "kxb/KXBGUID.h"

namespace KXB {
struct KXBPackageListModificationData;
class KXBRdbmsTran;
}  // namespace KXB

namespace KXG {
class KXGPackageKXTemplate;
}

namespace KXB {

class KXBTemplateCatalogue {
 public:
  // Applies the change set's container-template packages for its node (other packages
  // are skipped). Action 0 adds (OS templates first), 1 removes, 2 updates; another
  // action changes nothing. A package that cannot be found does not stop the others.
  static void applyPackageListModification(const KXBPackageListModificationData& change, const KXBRdbmsTran& tran);
  // Deletes every deployment row of the node.
  static void removeNodeDeployments(const KXBEID& node, const KXBRdbmsTran& tran);

  // One package; 0, or -1 when the deployment to update or remove does not exist.
  static int addDeployment(const KXG::KXGPackageKXTemplate& package, const KXBEID& node, const KXBRdbmsTran& tran);
  static int updateDeployment(const KXG::KXGPackageKXTemplate& package, const KXBEID& node, const KXBRdbmsTran& tran);
  static int removeDeployment(const KXG::KXGPackageKXTemplate& package, const KXBEID& node, const KXBRdbmsTran& tran);
};

}  // namespace KXB
