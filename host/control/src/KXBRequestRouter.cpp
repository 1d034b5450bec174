/*
 * Brings a client's request to the operator it names and reads how an answer turned out.
 * makeRequest() puts the command in the root element's name and the operator's id in an attribute;
 * dispatchRequest() reads the id back, gets the accesser from the registry, which starts the
 * operator if need be, and submits the request there.
 */
#include "kxb/KXBRequestRouter.h"

#include "KXBInFlightRequests.h"
#include "kxb/KXBAnswers.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBOperatorRegistry.h"
#include "kxb/KXBPendingRequest.h"

namespace KXB {

namespace {

const std::string kOperatorAttribute = "operator";

// Element names as the text form accepts them: a letter or '_', then letters, digits,
// '_', '-', '.'.
bool isElementName(const std::string& name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<KXBMessage> makeRequest(const std::string& operatorId, const std::string& command,
                                        const KXBMessage* body) {
  // A command such as "2nd" is no element name and gives null, which dispatchRequest() answers
  // with error 400.
  if (!isElementName(command)) return nullptr;
  std::unique_ptr<KXBMessage> request(body ? body->copy(0) : new KXBMessage(command));
  request->setRootName(command);
  KXBMessageIterator it(*request);
  it.setAttribute(kOperatorAttribute, operatorId);
  return request;
}

// An error element wins over an ok element; an answer with neither keeps the default kind, Result.
KXBAnswerStatus inspectAnswer(const KXBMessage& answer) {
  KXBAnswerStatus status;
  const std::unique_ptr<const KXBMessageIterator> it(answer.getIterator());
  if (it->seek(std::string("error")) == 0) {
    status.kind = KXBAnswerStatus::Kind::Error;
    std::int32_t code = 0;
    it->getValueInt(code, std::string("code"));
    status.code = code;
    it->getValue(status.text, std::string("text"));
    it->leaveElement();
  } else if (it->hasChild(std::string("ok")) == 0) {
    status.kind = KXBAnswerStatus::Kind::Ok;
  }
  return status;
}

void dispatchRequest(std::unique_ptr<KXBMessage> request, const KXBClientIdentity& client, KXBReplySinkHandle sink) {
  if (!sink) return;  // nobody to answer: nothing may run on its behalf
  // From here pending owes the answer: should anything below throw, its destructor still sends
  // one.
  KXBPendingRequest pending(std::move(request), client, std::move(sink));
  if (!pending.request()) {
    pending.answerError(400, "Invalid request: the request is empty");
    return;
  }
  std::string operatorId;
  {
    KXBMessageIterator it(*pending.request());
    if (it.getAttribute(kOperatorAttribute, operatorId) != 0 || operatorId.empty()) {
      pending.answerError(400, "Invalid request: no operator named");
      return;
    }
  }
  KXBAccesserHandle accesser = KXBOperatorRegistry::instance().accesserFor(operatorId);
  // Null stands for an id that is not registered and also for an operator that failed to start, so
  // the client sees 424 in both cases.
  if (!accesser) {
    pending.answerError(424, "Unknown operator '" + operatorId + "'");
    return;
  }
  accesser->submit(std::move(pending));
}

void configureOperators(const KXBMessage& configuration) { KXBOperatorRegistry::instance().configure(configuration); }

void drainRequests() { inflight::waitIdle(); }

// Operators whose code lives in a plug-in must be shut down before that plug-in is unloaded.
void shutdownOperators() { KXBOperatorRegistry::instance().shutdown(); }

}  // namespace KXB
