#include "KXBDiskCounter.h"

#include <memory>

#include "KXBSaturatedSum.h"
#include "KXBSummaryKeys.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXGEnvConfig.h"
#include "kxb/KXNEnv.h"
#include "kxb/KXNEnvConfig.h"
#include "kxb/KXNVMDeviceClasses.h"

namespace KXB {

namespace {

// A container's private area: its VEPrivateVar with "$VEID" standing for its number.
int getVEPrivate(const KXG::KXGEnvConfig& config, std::string& path) {
  KXG::KXGEnvConfig::OptString area;
  if (config.getVEPrivateVar(area) != 0 || !area.isSpecified() || area.get().empty()) return -1;
  path = area.get();
  const std::string::size_type at = path.find("$VEID");
  if (at != std::string::npos) {
    int veid = 0;
    if (config.getVeid(veid) != 0) return -1;
    path.replace(at, 5, std::to_string(veid));
  }
  return 0;
}

}  // namespace

void KXBDiskCounter::add(KXBEnvFacts& env) {
  if (env.isEnvType(KXN::KXNEnv::type)) addVirtualMachine(env.env());
  else addContainer(env);
}

void KXBDiskCounter::addVirtualMachine(const KXBEnv& env) {
  const KXN::KXNEnvConfig config(env.getVirtualConfig());
  KXBOptionalProperty<KXN::KXNVMDeviceList> devices;
  if (config.getDevices(devices) != 0 || !devices.isSpecified()) return;
  for (const auto& device : devices.get()) {
    const auto disk = std::dynamic_pointer_cast<const KXN::KXNVMHardDiskDevice>(device);
    // A hard disk's first value of its own is its size in megabytes.
    if (!disk || !disk->imagePath.isSpecified() || !disk->value1.isSpecified()) continue;
    addAt(env, disk->imagePath.get(), productSaturated(disk->value1.get(), 1024));
  }
}

void KXBDiskCounter::addContainer(KXBEnvFacts& env) {
  std::string path;
  std::int64_t space = 0;
  if (getVEPrivate(KXG::KXGEnvConfig(env.env().getVirtualConfig()), path) != 0) return;
  if (env.getQoSValue("diskspace", nullptr, &space) != 0) return;
  addAt(env.env(), path, space);
}

void KXBDiskCounter::addAt(const KXBEnv& env, const std::string& path, std::int64_t amount) {
  const std::string partition = locations_.resolveDiskPath(env.getParentEID(), path, envs_, unanswered_);
  if (!partition.empty()) addSaturated(counts[partition], amount);
}

}  // namespace KXB
