// An environment's id can come back as another type (a container, later a virtual machine of
// the same id): its object row is updated in place, so that what is keyed to the object
// (policy assignments, rights) stays, but the rows only the former type has must go, or every
// read of the mirror sees both. Each function deletes, in the caller's transaction, the rows
// of one type that the other type's updater does not write itself.
#pragma once

#include "sqbind/Guid.h"

namespace KXB {
class KXBRdbmsTran;

// The rows of a container: settings, template usage, features and capabilities.
// Throws AException.
void clearContainerOnlyRows(const KXBRdbmsTran& tran, const Guid& id);
// The rows of a virtual machine: settings and devices (their class rows go with them).
// Throws AException.
void clearVirtualMachineOnlyRows(const KXBRdbmsTran& tran, const Guid& id);

}  // namespace KXB
