#include "kxb/KXBOperatorPrototype.h"

#include "kxb/KXBAccesserPrototype.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBPendingRequest.h"

namespace KXB {

KXBOperatorPrototype::KXBOperatorPrototype() = default;
KXBOperatorPrototype::~KXBOperatorPrototype() = default;

void KXBOperatorPrototype::initAccesser(AccesserHandle accesser) { m_accesser = std::move(accesser); }

void KXBOperatorPrototype::post(KXBMessage* message, int kind) {
  KXBPendingRequest* request = currentRequest();
  if (!request || !message) return;
  if (kind == 0) {
    request->answer(*message);
  } else {
    request->progress(*message);
  }
}

void KXBOperatorPrototype::setConfiguration(const KXBMessage* configuration) {
  // The held copy goes first, so a null configuration leaves none.
  m_configuration.reset();
  if (!configuration) return;
  m_configuration.reset(configuration->copy(0));
}

void KXBOperatorPrototype::setNamespace(int namespaceId) {
  m_namespaceId = namespaceId;
  m_namespaceUri.clear();
}

void KXBOperatorPrototype::setNamespace(const std::string& namespaceUri) {
  m_namespaceId = 0;
  m_namespaceUri = namespaceUri;
}

}  // namespace KXB
