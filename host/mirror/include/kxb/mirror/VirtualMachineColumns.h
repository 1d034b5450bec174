// The settings row of a virtual machine (HM_VirtualMachine) bound to its configuration:
// every column through the configuration's getter when written and its setter when read
// back into a sample. The home path and the VNC-started flag belong to a running machine:
// written, never taken back.
#pragma once

#include "kxb/KXNEnvConfig.h"
#include "kxb/mirror/MirrorTable.h"
#include "schema/mirror/HM_VirtualMachine.h"

namespace KXB {

// id is the caller's.
const MirrorTable<HM_VirtualMachine, KXN::KXNEnvConfig>& virtualMachineColumns();

}  // namespace KXB
