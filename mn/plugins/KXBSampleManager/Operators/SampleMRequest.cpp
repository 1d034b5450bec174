/*
 * Ties a request's reports and its library object to the lifetime of one stack object.
 */
#include "SampleMRequest.h"

#include "SampleStoreSteps.h"

#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBOperatorFunctionalPrototype.h"
#include "kxb/KXBSecretMask.h"

namespace KXB {

SampleMRequest::SampleMRequest(KXBOperatorFunctionalPrototype* op, KXBMessageIterator* request)
    : m_operator(op), m_request(request), m_reports([](std::string_view text) {
        return KXBSecretMask().apply(std::string(text));
      }) {}

SampleMRequest::~SampleMRequest() {
  if (m_started) m_operator->reportFinish(m_request);
}

void SampleMRequest::start() {
  if (m_started) return;
  // Set before reporting, so the destructor still sends the finish if reportStart throws.
  m_started = true;
  m_operator->reportStart(m_request);
}

KXBSampleMLocal& SampleMRequest::local() {
  // Later calls get the same manager, so a name reserved through local() and a following
  // synced().add() work on one object.
  if (!m_local) m_local = std::make_unique<KXBSampleMLocal>(KXBAccessProviderSP(m_operator->getLocalAccess()));
  return *m_local;
}

// Each call gets a fresh handler, so no state carries over from the previous one.
KXBSampleM& SampleMRequest::synced() { return local().sync(makeRequestHandler(), ""); }

void SampleMRequest::progress(const std::string& text) {
  m_operator->reportProgress(m_request, KXBInfo(text, std::string(), true), -1, 2, nullptr, nullptr);
}

void SampleMRequest::nodeFailed(int result, const std::string& text) { SampleStoreSteps::setNodeFailure(result, text); }

}  // namespace KXB
