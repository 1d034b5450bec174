/*
 * Takes an operator's request from arrival to answer. handleIncoming leads to process, which
 * creates the answer, has runCommand find the handler by the request's root name, and turns the
 * exceptions it catches into an error answer before it answers the pending request. The report
 * methods post progress for the current request and do nothing when there is none. Configuration
 * reading and progress defaults are helpers for the concrete operators.
 */
#include "kxb/KXBOperatorFunctionalPrototype.h"

#include <exception>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBException.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPendingRequest.h"
#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/Log2.h"
#include "kxb/LogContext.h"
#include "sqbind/AException.h"

namespace KXB {

KXBOperatorFunctionalPrototype::KXBOperatorFunctionalPrototype() = default;
KXBOperatorFunctionalPrototype::~KXBOperatorFunctionalPrototype() = default;

void KXBOperatorFunctionalPrototype::addOk(KXBMessageIterator* answer) {
  if (answer) writeOkElement(*answer);
}

// A code of 0 writes OK. A code without an entry in m_errorTable is written directly with the
// given text, and a known one goes through saddError with the table.
void KXBOperatorFunctionalPrototype::answerResult(KXBMessageIterator* answer, int code, std::string_view text) const {
  if (!answer) return;
  if (code == 0) return writeOkElement(*answer);
  if (findErrorFormat(*m_errorTable, code) == nullptr) return writeErrorElement(*answer, code, text);
  saddError(answer, *m_errorTable, code, text);
}

void KXBOperatorFunctionalPrototype::handleIncoming(KXBPendingRequest& request) { process(request); }

std::unique_ptr<KXBMessage> KXBOperatorFunctionalPrototype::newAnswer() const {
  auto answer = std::make_unique<KXBMessage>(kAnswerRootName);
  KXBMessageIterator it(*answer);
  // A numeric namespace id wins over the URI; with neither, the answer gets no namespace.
  if (getNamespaceID() != 0) {
    it.setNSID(getNamespaceID());
  } else if (!getNamespaceURI().empty()) {
    it.setStrNSID(getNamespaceURI());
  }
  return answer;
}

void KXBOperatorFunctionalPrototype::runCommand(KXBMessage& request, KXBMessageIterator& answer) {
  const std::string command = request.getRootName();
  const auto found = m_commands.find(command);
  if (command.empty() || found == m_commands.end() || !found->second.handler) {
    writeErrorElement(answer, kErrorNotSupported, "Unknown command '" + command + "' of operator '" + getID() + "'");
    return;
  }
  KXBMessageIterator requestIt(request);
  // Sent before preProcess, so the receiver learns the limit before any work starts. An entry of 0
  // seconds sends nothing.
  if (const auto timeout = m_timeouts.find(command); timeout != m_timeouts.end() && timeout->second.seconds > 0) {
    reportTimeout(&requestIt, timeout->second.seconds);
  }
  // A nonzero result skips both the handler and postProcess, and the answer is then what
  // preProcess wrote. An exception from the handler skips postProcess as well.
  if (preProcess(&requestIt, &answer) == 0) {
    (this->*found->second.handler)(&requestIt, &answer);
    postProcess(&requestIt, &answer);
  }
}

void KXBOperatorFunctionalPrototype::process(KXBPendingRequest& pending) {
  // The message is read again after a database error, so one left by an earlier request must go
  // first.
  clearErrorMessage();
  std::unique_ptr<KXBMessage> answer = newAnswer();
  KXBMessage* request = pending.request();
  // A request whose text could not be parsed arrives as null; it still gets an answer, so the
  // sender is not left waiting.
  if (!request) {
    KXBMessageIterator it(*answer);
    writeErrorElement(it, kErrorBadRequest, "Invalid request: the request is empty");
    pending.answer(*answer);
    return;
  }
  std::string context = getID() + " " + request->getRootName();
  const KXBClientIdentity& client = pending.client();
  context += ", client uid " + std::to_string(client.uid) + " pid " + std::to_string(client.pid);
  // Has to live until process returns, so that log lines from the handler and from the catch
  // blocks carry the context.
  const KXBLogContextScope logContext(std::move(context));
  int code = 0;
  std::string text;
  // The catch blocks reduce a failure to code and text, so the answer at the end is still sent.
  // They are tried in order, so std::exception has to stay last or it could take the more specific
  // types.
  try {
    KXBMessageIterator answerIt(*answer);
    runCommand(*request, answerIt);
  } catch (const KXBException& e) {
    code = processException(e);
    if (code == 0) code = kErrorFailed;  // an exception is never a success
    text = e.text();
  } catch (const AException& e) {
    // Must come before the next two lines, which read the code and message this call is meant to
    // set.
    onRdbmsError(e);
    code = m_databaseErrorCode;
    text = getErrorMessage();
  } catch (const std::exception& e) {
    KXB_LOG2("kxbcontrol").put(1, "[%s] %s failed: %s", getID().c_str(), request->getRootName().c_str(), e.what());
    code = kErrorFailed;
    text = e.what();
  }
  if (code != 0) {
    // Whatever the handler wrote before it failed is not part of the answer.
    answer = newAnswer();
    KXBMessageIterator it(*answer);
    saddError(&it, *m_errorTable, code, text);
  }
  pending.answer(*answer);
}

std::unique_ptr<const KXBMessageIterator> KXBOperatorFunctionalPrototype::configurationSection() const {
  const KXBMessage* configuration = getConfiguration();
  if (!configuration) return nullptr;
  std::unique_ptr<const KXBMessageIterator> section(configuration->getIterator());
  // An operator with the id "abc" reads from "data/abc/configuration". A missing section gives
  // null just as a missing configuration does, so callers need one check.
  if (section->seek("data/" + getID() + "/configuration") != 0) return nullptr;
  return section;
}

void KXBOperatorFunctionalPrototype::readSetting(const KXBMessageIterator& section, const std::string& key,
                                                 int& value) {
  std::int32_t read = 0;
  // A failed read stores 0 instead of keeping the old value, so a default put there beforehand
  // does not survive.
  value = section.getValueInt(read, key) == 0 ? read : 0;
}

// Fills gaps and never overrides: if info has a child "a" and the defaults have "a" and "b", just
// "b" is added.
void KXBOperatorFunctionalPrototype::makeProgressInfo(KXBInfo& info) {
  if (info.detail.empty()) info.detail = m_progressDefaults.detail;
  for (const auto& child : m_progressDefaults.children) {
    bool present = false;
    for (const auto& own : info.children) present = present || own.first == child.first;
    if (!present) info.children.push_back(child);
  }
}

void KXBOperatorFunctionalPrototype::reportProgress(KXBMessageIterator*, const KXBInfo& info, int current,
                                                    int total, const char* note, const KXBEIDList* eids) {
  if (!currentRequest()) return;
  // Works on a copy because the defaults are merged in and the caller's info is const.
  KXBInfo completed = info;
  makeProgressInfo(completed);
  // The report is a temporary that is destroyed at the end of this statement, so post must not
  // keep the pointer.
  post(makeStepReport(completed, current, total, note, eids).get(), 1);
}

void KXBOperatorFunctionalPrototype::reportTimeout(KXBMessageIterator*, int seconds) {
  if (!currentRequest()) return;
  post(makeTimeoutReport(seconds).get(), 1);
}

void KXBOperatorFunctionalPrototype::cancel(const std::string&, const std::string&) {}
void KXBOperatorFunctionalPrototype::startCallback(KXBMessageIterator*) {}
void KXBOperatorFunctionalPrototype::stopCallback() {}

void KXBOperatorFunctionalPrototype::reportStart(KXBMessageIterator* request, const std::string& title,
                                                 const std::string& subtitle) {
  if (!currentRequest()) return;
  post(makeStartReport(title, subtitle).get(), 1);
  // Follows the start report, so that progress sent by the callback cannot come before it.
  startCallback(request);
}

void KXBOperatorFunctionalPrototype::reportStart(KXBMessageIterator* request, const KXBInfo& title,
                                                 const KXBInfo& subtitle) {
  reportStart(request, title.text, subtitle.text);
}

void KXBOperatorFunctionalPrototype::reportStart(KXBMessageIterator* request) {
  std::string title = m_startTitle;
  if (title.empty()) {
    // Without a configured title, the command name of the current request serves as one.
    if (KXBPendingRequest* current = currentRequest(); current && current->request()) {
      title = current->request()->getRootName();
    }
  }
  reportStart(request, title, m_startSubtitle);
}

void KXBOperatorFunctionalPrototype::reportFinish(KXBMessageIterator*) {
  if (!currentRequest()) return;
  // Stopped before the finish report, the reverse of reportStart, so that the finish comes last.
  stopCallback();
  post(makeFinishReport(m_finishText).get(), 1);
}

void KXBOperatorFunctionalPrototype::addEnvironment(const KXBEID& eid) {
  std::lock_guard lock(m_environmentsMutex);
  m_environments.insert(eid);
}

KXBEIDList KXBOperatorFunctionalPrototype::environments() const {
  std::lock_guard lock(m_environmentsMutex);
  // Returns a copy made under the lock, so the caller can go through it while other threads add
  // ids.
  return m_environments;
}

}  // namespace KXB
