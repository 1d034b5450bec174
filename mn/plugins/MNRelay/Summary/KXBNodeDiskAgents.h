// KXBNodeDiskAgents: KXBNodeDiskQuestions asked of the nodes through their computer
// manager (KXBComputerMAgent) and file manager (KXBFilerAgent), each question a
// synchronous request on a new agent, with the operator's access as the provider. Without
// an access (the operator is gone) every question fails.
// Thread-safe: each question makes its own agent.
#pragma once

#include <functional>

#include "KXBNodeDiskQuestions.h"
#include "kxb/KXBAccessProviderPrototype.h"

namespace KXB {

class KXBNodeDiskAgents : public KXBNodeDiskQuestions {
 public:
  // access gives the provider at the time of each question (null: none).
  explicit KXBNodeDiskAgents(std::function<KXBAccessProviderSP()> access) : access_(std::move(access)) {}

  int mountPoints(const KXBEID& node, std::vector<std::string>& points) override;
  int resolvePath(const KXBEID& node, const std::string& path, std::string& resolved) override;

 private:
  std::function<KXBAccessProviderSP()> access_;
};

}  // namespace KXB
