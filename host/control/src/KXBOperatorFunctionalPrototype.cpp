#include "kxb/KXBOperatorFunctionalPrototype.h"

#include "kxb/ErrorMessage.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBPendingRequest.h"

namespace KXB {

KXBOperatorFunctionalPrototype::KXBOperatorFunctionalPrototype() = default;
KXBOperatorFunctionalPrototype::~KXBOperatorFunctionalPrototype() = default;

void KXBOperatorFunctionalPrototype::addOk(KXBMessageIterator* answer) {
  if (answer) writeOkElement(*answer);
}

void KXBOperatorFunctionalPrototype::handleIncoming(KXBMessage* request, const AccesserHandle&) {
  clearErrorMessage();
  KXBMessage answer(kAnswerRootName);
  KXBMessageIterator answerIt(answer);
  if (getNamespaceID() != 0) {
    answerIt.setNSID(getNamespaceID());
  } else if (!getNamespaceURI().empty()) {
    answerIt.setStrNSID(getNamespaceURI());
  }

  if (!request) {
    writeErrorElement(answerIt, 400, "Invalid request: the request is empty");
  } else {
    const std::string command = request->getRootName();
    const auto found = m_commands.find(command);
    if (command.empty() || found == m_commands.end() || !found->second.handler) {
      writeErrorElement(answerIt, 424, "Unknown command '" + command + "' of operator '" + getID() + "'");
    } else {
      KXBMessageIterator requestIt(*request);
      if (preProcess(&requestIt, &answerIt) == 0) {
        (this->*found->second.handler)(&requestIt, &answerIt);
        postProcess(&requestIt, &answerIt);
      }
    }
  }
  post(&answer, 0);
}

std::unique_ptr<const KXBMessageIterator> KXBOperatorFunctionalPrototype::configurationSection() const {
  const KXBMessage* configuration = getConfiguration();
  if (!configuration) return nullptr;
  std::unique_ptr<const KXBMessageIterator> section(configuration->getIterator());
  if (section->seek("data/" + getID() + "/configuration") != 0) return nullptr;
  return section;
}

void KXBOperatorFunctionalPrototype::readSetting(const KXBMessageIterator& section, const std::string& key,
                                                 int& value) {
  std::int32_t read = 0;
  value = section.getValueInt(read, key) == 0 ? read : 0;
}

void KXBOperatorFunctionalPrototype::reportProgress(KXBMessageIterator*, const KXBInfo& info, int current,
                                                    int total, const char* detail, const KXBEIDList* eids) {
  if (!currentRequest()) return;
  KXBMessage report("progress");
  KXBMessageIterator it(report);
  it.putValue(info.text, std::string("text"));
  if (!info.detail.empty()) it.putValue(info.detail, std::string("detail"));
  it.putValueInt(current, std::string("current"));
  it.putValueInt(total, std::string("total"));
  if (detail && *detail) it.putValue(detail, std::string("note"));
  if (eids) {
    for (const KXBEID& eid : *eids) it.putValue(eid.toString(), std::string("eid"));
  }
  post(&report, 1);
}

}  // namespace KXB
