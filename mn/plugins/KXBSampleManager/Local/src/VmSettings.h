// The settings of a virtual-machine sample from its HM_VirtualMachine row: every column
// but the home path (31) and the VNC-started state (43), which belong to a running machine
// and not to a sample. A NULL column calls no setter.
#pragma once

class HM_VirtualMachine;

namespace KXN {
class KXNEnvConfig;
}

namespace KXB::SampleLoaders {

void fillVmSettings(const HM_VirtualMachine& row, KXN::KXNEnvConfig& config);

}  // namespace KXB::SampleLoaders
