// KXBRawRequestAgent: a command addressed by name, namespace and operator id to an
// operator of a node, with a reader for its answer. Its modifiers return the agent itself:
//
//   KXBTokenHolder asAgent(KXBToken::getAgentToken());
//   KXBRawRequestAgent agent(node, getLocalAccess());
//   std::unique_ptr<KXBMessageIterator>(agent.beginCommand("synchronize_slave", 0, "kxgpkgmonitor"));
//   agent.async(handler, "");
//   int rc = agent.endCommandWithAnswer(std::make_unique<Reader>(node));   // 0: sent
#pragma once

#include "kxb/KXBRequestModificatorAgent.h"

namespace KXB {

// Its own kind: the modifiers return the raw agent, so they chain with beginCommand and
// endCommandWithAnswer.
class KXBRawRequestAgent : public KXBRequestModificatorAgent<KXBRawRequestAgent> {
 public:
  KXBRawRequestAgent(const KXBEID& node, KXBAccessProviderSP provider)
      : KXBRequestModificatorAgent<KXBRawRequestAgent>(node, std::move(provider)) {}
  ~KXBRawRequestAgent() override = default;

  KXBRawRequestAgent& getThis() override { return *this; }
};

}  // namespace KXB
