/*
 * Fills a machine's configuration through the column list that loadVirtualMachineRow also projects
 * with.
 */
#include "VmSettings.h"

#include "kxb/mirror/VirtualMachineColumns.h"

namespace KXB::SampleLoaders {

void fillVmSettings(const HM_VirtualMachine& r, KXN::KXNEnvConfig& config) { virtualMachineColumns().read(r, config); }

}  // namespace KXB::SampleLoaders
