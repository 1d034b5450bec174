/*
 * Deletes, by environment id, the rows that belong to one environment type, with one statement per
 * table in the caller's transaction. Neither function reads the object row or checks which type is
 * stored, so the caller chooses by the type being left. An id without such rows makes the
 * statements match nothing.
 */
#include "Mirror/KXBTypeChangeRows.h"

#include "kxb/KXBRdbmsTran.h"
#include "schema/mirror/Capabilities.h"
#include "schema/mirror/HM_VMDevice.h"
#include "schema/mirror/HM_VirtualMachine.h"
#include "schema/mirror/KX_Container.h"
#include "schema/mirror/KX_ContainerFeature.h"
#include "schema/mirror/KX_TemplateContainerUsage.h"
#include "sqbind/ASDeleter.h"

namespace KXB {

void clearContainerOnlyRows(const KXBRdbmsTran& tran, const Guid& id) {
  KX_Container settings;
  ASDeleter(*tran, settings).Where(settings.Attr(settings.id) == id).Execute();
  KX_TemplateContainerUsage usage;
  ASDeleter(*tran, usage).Where(usage.Attr(usage.container) == id).Execute();
  KX_ContainerFeature feature;
  ASDeleter(*tran, feature).Where(feature.Attr(feature.container) == id).Execute();
  Capabilities capability;
  ASDeleter(*tran, capability).Where(capability.Attr(capability.owner) == id).Execute();
}

void clearVirtualMachineOnlyRows(const KXBRdbmsTran& tran, const Guid& id) {
  HM_VirtualMachine settings;
  ASDeleter(*tran, settings).Where(settings.Attr(settings.id) == id).Execute();
  HM_VMDevice device;
  ASDeleter(*tran, device).Where(device.Attr(device.vm) == id).Execute();
}

}  // namespace KXB
