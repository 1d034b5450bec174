/*
 * Puts each disk question to a node through a fresh agent and hands back its answer or a nonzero
 * code.
 */
#include "KXBNodeDiskAgents.h"

#include "kxb/KXBComputerMAgent.h"
#include "kxb/KXBFilerAgent.h"

namespace KXB {

int KXBNodeDiskAgents::mountPoints(const KXBEID& node, std::vector<std::string>& points) {
  const KXBAccessProviderSP access = access_();
  if (!access) return -1;
  std::vector<KXBDisk> disks;
  KXBComputerMAgent agent(node, access);
  if (agent.remote(node.toString(), false).getDisks(&disks) != 0) return -1;
  // Reached only after the list arrived, so a failure leaves points untouched.
  for (const KXBDisk& disk : disks)
    for (const KXBDiskPartition& partition : disk.partitions) points.push_back(partition.mountPoint);
  return 0;
}

int KXBNodeDiskAgents::resolvePath(const KXBEID& node, const std::string& path, std::string& resolved) {
  const KXBAccessProviderSP access = access_();
  if (!access) return -1;
  KXBFilerAgent agent(node, access);
  // The code passes through unchanged, because KXBDiskLocations tells transport failures from
  // unresolvable paths by it.
  return agent.remote(node.toString(), false).realPath(path, &resolved);
}

}  // namespace KXB
