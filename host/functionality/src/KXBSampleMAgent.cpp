/*
 * Gives access to the sample manager of a node. For EID_LOCAL and EID_INVALID the constructor
 * creates a local manager through the library's multiplexer, and sync forwards to it. For other
 * nodes sync returns the agent's own Unserved object, so callers need no null check and learn of
 * the problem from their first call. That object belongs to the agent, and the reference must not
 * outlive it.
 */
#include "kxb/KXBSampleMAgent.h"

#include "kxb/ErrorMessage.h"
#include "kxb/KXBLibFunctionality.h"

namespace KXB {

// Stands for a sample manager that nobody serves: every call fails with the reason.
class KXBSampleMAgent::Unserved : public KXBSampleMBase {
 public:
  explicit Unserved(const KXBEID& node) : m_node(node) {}
  int add(const KXBEnvSample&, KXBGUID*) override { return refuse(); }
  int del(const KXBGUIDSet&) override { return refuse(); }
  int get(KXBEnvSampleList*, const KXBGUIDSet&) override { return refuse(); }
  int set(const KXBGUID&, const KXBEnvSample&, KXBEnvSample*) override { return refuse(); }
  int importSample(const KXBEID&, const KXBGUID&, KXBEnvSample*) override { return refuse(); }
  int clone(const KXBGUID&, KXBGUID*) override { return refuse(); }
  int syncFileShare() override { return refuse(); }
  int updateTemplatesStatus() override { return refuse(); }
  int reinstall(const KXBEID&) override { return refuse(); }

 private:
  // Leaves the caller's output parameters untouched; the reason is found in the error message,
  // which names the node.
  int refuse() {
    setErrorMessage("no sample manager serves node %s", m_node.toString().c_str());
    return -1;
  }
  KXBEID m_node;
};

KXBSampleMAgent::KXBSampleMAgent(const KXBEID& node, const KXBAccessProviderSP& accessProvider)
    : m_node(node), m_unserved(std::make_unique<Unserved>(node)) {
  if (node == EID_INVALID || node == EID_LOCAL)
    m_local = KXBFunctionality<KXBLibFunctionality>::kit().getSampleMMultiplexer().createLocal("", accessProvider);
}

KXBSampleMAgent::~KXBSampleMAgent() = default;

KXBSampleMBase& KXBSampleMAgent::sync(const KXBRequestHandlerSP& handler, const std::string& name) {
  // Also covers a local node for which createLocal returned nothing. Handler and name are unused
  // in this case, so the failure shows only in the result of the call that follows.
  if (!m_local) return *m_unserved;
  return m_local->sync(handler, name);
}

}  // namespace KXB
