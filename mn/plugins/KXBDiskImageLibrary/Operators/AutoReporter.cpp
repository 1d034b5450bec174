/*
 * Forwards a request's start, answer and finish to the operator. The getters are defined here
 * because the header only forward-declares the operator, while its localCall template needs the
 * operator's settings.
 */
#include "AutoReporter.h"

#include "KXBDiskImageLibraryOperatorPrototype.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessPrototype.h"

namespace KXB {

// m_reports captures this and reads m_mask, so m_mask must stay declared before it: members are
// built in declaration order and destroyed in reverse.
AutoReporter::AutoReporter(KXBDiskImageLibraryOperatorPrototype* op, KXBMessageIterator* request,
                           KXBMessageIterator* reply, const std::string& title, KXBSecretMask mask)
    : m_operator(op),
      m_request(request),
      m_reply(reply),
      m_mask(std::move(mask)),
      m_reports([this](std::string_view text) { return m_mask.apply(std::string(text)); }) {
  if (title.empty()) {
    m_operator->reportStart(m_request);
  } else {
    m_operator->reportStart(m_request, title, std::string());
  }
}

AutoReporter::~AutoReporter() { m_operator->reportFinish(m_request); }

// Call it before anything else can replace the last-error text.
bool AutoReporter::result(int code) {
  if (code == 0) return m_operator->addReply(m_reply, 0);
  const std::string text = m_mask.apply(getErrorMessage());
  return m_operator->addReply(m_reply, code, text.c_str());
}

KXBAccessProviderSP AutoReporter::localAccess() const { return m_operator->getLocalAccess(); }

long AutoReporter::syncTimeout() const { return m_operator->syncTimeout(); }

KXBShareClientSettings AutoReporter::shareClientSettings() const { return m_operator->shareClientSettings(); }

}  // namespace KXB
