// The builders of a sample from rows already read: the parts of a sample that lie in
// other tables than its settings row come from reads made for many samples at once
// (SampleParts), so one builder serves a single sample and a whole list alike.
#pragma once

#include "kxb/KXBEnvSample.h"

class HM_VirtualMachine;
class KX_Container;

namespace KXB::SampleLoaders {

class ContainerParts;
class SampleEnvironments;
class SampleOfflineServices;
class VmDeviceLists;

// What the builders read beside a sample's own row, for every sample being built.
struct SampleParts {
  const SampleEnvironments& environments;
  const SampleOfflineServices& services;
  VmDeviceLists* devices = nullptr;               // for virtual machines; each list is taken once
  const ContainerParts* containers = nullptr;     // for containers
};

// A virtual-machine sample: the settings of its row go into a new configuration, which
// the sample holds with the row's id from here on whatever follows; then its devices,
// type, OS, architecture and offline services. finishVmSample is -1 when the Environment,
// VtType or OSInfo row or the offline services cannot be read; devices that cannot be
// read leave the configuration without a device list.
void startVmSample(const HM_VirtualMachine& row, KXBEnvSample& sample);
int finishVmSample(KXBEnvSample& sample, const SampleParts& parts);

// A container sample of its row (see loadContainerConfig).
int buildContainerSample(const KX_Container& row, KXBEnvSample& sample, const SampleParts& parts);

}  // namespace KXB::SampleLoaders
