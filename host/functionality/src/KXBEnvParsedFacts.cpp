/*
 * Extracts a small set of values from an environment's configuration into a plain structure.
 * Platform and QoS are read for every environment; the type then decides whether virtual machine
 * or container values follow. Values that cannot be read keep their defaults, and memory size and
 * SLM mode also carry the result code of their getter.
 */
#include "kxb/KXBEnvParsedFacts.h"

#include <memory>

#include "kxb/KXBEnv.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"
#include "kxb/StringUtils.h"

namespace KXB {

namespace {

// Gives the private area's path with the container's number filled in: "/private/$VEID" with
// number 101 becomes "/private/101". Only the first $VEID is replaced.
std::string readPrivateArea(const KXG::KXGEnvConfig& config) {
  KXG::KXGEnvConfig::OptString area;
  if (config.getVEPrivateVar(area) != 0 || !area.isSpecified() || area.get().empty()) return std::string();
  std::string path = area.get();
  const std::string::size_type at = path.find("$VEID");
  if (at != std::string::npos) {
    int veid = 0;
    // Without the number the path would still hold the placeholder and name no real directory, so
    // it is reported as empty.
    if (config.getVeid(veid) != 0) return std::string();
    // 5 is the length of "$VEID".
    path.replace(at, 5, std::to_string(veid));
  }
  return path;
}

// Keeps the order of the device list. A disk without an image path or a size is left out, so the
// result can be shorter than the number of disks configured.
std::vector<KXBEnvParsedFacts::HardDisk> readHardDisks(const KXN::KXNEnvConfig& config) {
  std::vector<KXBEnvParsedFacts::HardDisk> disks;
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (config.getDevices(devices) != 0 || !devices.isSpecified()) return disks;
  for (const auto& device : devices.get()) {
    // The cast gives null for other kinds of device, which the next check passes over.
    const auto disk = std::dynamic_pointer_cast<const KXN::KXNVMHardDiskDevice>(device);
    // A hard disk's first value of its own is its size in megabytes.
    if (disk && disk->imagePath.isSpecified() && disk->value1.isSpecified())
      disks.push_back({disk->imagePath.get(), disk->value1.get()});
  }
  return disks;
}

}  // namespace

KXBEnvParsedFacts KXBEnvParsedFacts::parse(const KXBEnv& env) {
  KXBEnvParsedFacts facts;
  const KXBVEnvConfig& config = env.getVirtualConfig();  // a node's configuration too
  KXBOptionalProperty<std::string> platform;
  // Only the platform of the OS record: reading the whole record costs several lookups.
  config.getStringAttr("OS/Platform", platform);  // absent: no platform
  if (platform.isSpecified()) facts.platform = toLower(platform.get());
  KXBVEnvConfig::QoSSet qos;
  if (config.getQoSes(qos) == 0 && qos.isSpecified()) facts.qos.assign(qos.get().begin(), qos.get().end());
  // A node, whose type is KXBEnv::type, matches neither branch and gets only platform and QoS. Any
  // type other than node and virtual machine is read as a container.
  if (env.getType() == KXN::KXNEnv::type) {
    const KXN::KXNEnvConfig vm(config);
    facts.memorySize.rc = vm.getMemorySize(facts.memorySize.value);
    facts.hardDisks = readHardDisks(vm);
  } else if (env.getType() != KXBEnv::type) {
    const KXG::KXGEnvConfig container(config);
    facts.slmMode.rc = container.getSLMMode(facts.slmMode.value);
    facts.privateArea = readPrivateArea(container);
  }
  return facts;
}

}  // namespace KXB
