#include "kxb/KXBOperatorPrototype.h"

#include <mutex>
#include <utility>

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBLocalAccess.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBMessageObjects.h"
#include "kxb/KXBPendingRequest.h"

namespace KXB {

KXBOperatorPrototype::KXBOperatorPrototype() = default;
KXBOperatorPrototype::~KXBOperatorPrototype() = default;

void KXBOperatorPrototype::initAccesser(AccesserHandle accesser) { m_accesser = std::move(accesser); }

int KXBOperatorPrototype::genPacket(const std::string&, int, const std::string&, int) { return 1; }

void KXBOperatorPrototype::initAll() { init(); }

void KXBOperatorPrototype::post(KXBMessage* message, int kind) {
  KXBPendingRequest* request = currentRequest();
  if (!request || !message) return;
  if (kind == 0) {
    request->answer(*message);
  } else {
    request->progress(*message);
  }
}

void KXBOperatorPrototype::notify(KXBMessage*, int, const std::string&) {}

void KXBOperatorPrototype::disconnect(AccesserHandle) {}

void KXBOperatorPrototype::setConfiguration(const KXBMessage* configuration) {
  // The held copy goes first, so a null configuration leaves none (and the own id as it was).
  m_configuration.reset();
  if (!configuration) return;
  m_configuration.reset(configuration->copy(0));
  updateEID(false);
}

void KXBOperatorPrototype::updateEID(bool resetWhenAbsent) {
  ++m_eidUpdates;
  KXBEID eid;
  if (m_configuration) {
    const std::unique_ptr<const KXBMessageIterator> it(std::as_const(*m_configuration).getIterator());
    if (it->getObj(eid, std::string("data/eid")) == 0) {
      m_eid = eid;
      return;
    }
  }
  if (resetWhenAbsent) m_eid = EID_LOCAL;
}

void KXBOperatorPrototype::detach(const AccesserHandle& accesser) {
  {
    std::unique_lock lock(m_configurationLock);
    if (m_detached) return;
    m_detached = true;  // from here no configuration is applied (applyConfiguration checks)
  }
  // Neither lock is held while the operator winds down: disconnect and close() wait for
  // the operator's running timers, and those may read the configuration or ask for the
  // access themselves.
  disconnect(accesser);
  // Whatever the override left running stops here, so nothing calls in afterwards. The
  // access stays (closed) for callers that still hold a handle.
  boost::intrusive_ptr<KXBLocalAccess> access;
  {
    std::lock_guard lock(m_accessMutex);
    m_accessClosed = true;
    access = m_localAccess;
  }
  if (access) access->close();
}

boost::intrusive_ptr<KXBAccessPrototype> KXBOperatorPrototype::getLocalAccess() {
  std::lock_guard lock(m_accessMutex);
  if (!m_localAccess) {
    m_localAccess = new KXBLocalAccess(hostEventLoop());
    // Made after detach: born closed, so nothing can start in the operator's name.
    if (m_accessClosed) m_localAccess->close();
  }
  return m_localAccess;
}

KXBEventLoopPrototype& KXBOperatorPrototype::getEventLoop() { return getLocalAccess()->getEventLoop(); }

void KXBOperatorPrototype::setNamespace(int namespaceId) {
  m_namespaceId = namespaceId;
  m_namespaceUri.clear();
}

void KXBOperatorPrototype::setNamespace(const std::string& namespaceUri) {
  m_namespaceId = 0;
  m_namespaceUri = namespaceUri;
}

}  // namespace KXB
