/*
 * Turns each environment into amounts of disk space and books them under the partition its parent
 * node reports for the disk's path.
 */
#include "KXBDiskCounter.h"

#include "KXBSaturatedSum.h"
#include "KXBSummaryKeys.h"
#include "kxb/KXBEnv.h"
#include "kxb/KXNEnv.h"

namespace KXB {

void KXBDiskCounter::add(KXBEnvFacts& env) {
  if (env.isEnvType(KXN::KXNEnv::type)) addVirtualMachine(env);
  else addContainer(env);
}

void KXBDiskCounter::addVirtualMachine(KXBEnvFacts& env) {
  for (const KXBEnvParsedFacts::HardDisk& disk : env.parsed().hardDisks)
    addAt(env.env(), disk.imagePath, productSaturated(disk.size, 1024));
}

void KXBDiskCounter::addContainer(KXBEnvFacts& env) {
  const std::string& path = env.parsed().privateArea;
  std::int64_t space = 0;
  // Without a private area there is nothing to place, without the entry no amount.
  if (path.empty() || env.getQoSValue("diskspace", nullptr, &space) != 0) return;
  addAt(env.env(), path, space);
}

void KXBDiskCounter::addAt(const KXBEnv& env, const std::string& path, std::int64_t amount) {
  const std::string partition = locations_.resolveDiskPath(env.getParentEID(), path, envs_, unanswered_);
  // An amount with no known partition is dropped, not booked under an empty key.
  if (!partition.empty()) addSaturated(counts[partition], amount);
}

}  // namespace KXB
