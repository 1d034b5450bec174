// KXBSampleMAgent: the host's road to the sample manager of a node. The own node
// (EID_INVALID or EID_LOCAL) is served in-process: the agent takes a new local object from
// the factory registered under the empty name in the kit's sample-manager multiplexer.
// No other node is served from here yet; neither is the own node while no sample manager
// is loaded: the operations then fail with -1 and a last-error text saying so.
//
// Lifetime: one call. The agent owns the local object it made; what sync() returns lives
// as long as the agent. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBRequestHandlerPrototype.h"
#include "kxb/KXBSampleMBase.h"

namespace KXB {

class KXBSampleMAgent {
 public:
  KXBSampleMAgent(const KXBEID& node, const KXBAccessProviderSP& accessProvider);
  ~KXBSampleMAgent();
  KXBSampleMAgent(const KXBSampleMAgent&) = delete;
  KXBSampleMAgent& operator=(const KXBSampleMAgent&) = delete;

  // The node's sample manager, running synchronously with progress going to handler.
  KXBSampleMBase& sync(const KXBRequestHandlerSP& handler, const std::string& name);

 private:
  class Unserved;

  KXBEID m_node;
  boost::shared_ptr<KXBSampleM> m_local;  // the own node's local object, when one is registered
  std::unique_ptr<Unserved> m_unserved;
};

}  // namespace KXB
