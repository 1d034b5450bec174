// The rows of a virtual machine: its HM_VirtualMachine settings row from the
// configuration, and per device its HM_VMDevice row, its class row and, for a network
// adapter, its NetDevice, IPAddress and HM_VMNetDevice rows.
#pragma once

#include "sqbind/Guid.h"

class HM_VirtualMachine;

namespace KXB {
class KXBRdbmsTran;
}

namespace KXN {
class KXNEnvConfig;
class KXNVMDevice;

// Every column from its getter; a getter that fails leaves its column NULL.
void fillVirtualMachineRow(HM_VirtualMachine& row, const Guid& id, const KXNEnvConfig& config);
// Inserts the device's rows. A device of no known class gets its HM_VMDevice row only.
// Throws AException on a database failure.
void insertDevice(const KXB::KXBRdbmsTran& tran, const Guid& vm, const KXNVMDevice& device);

}  // namespace KXN
