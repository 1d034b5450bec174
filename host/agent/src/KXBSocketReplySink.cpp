#include "kxb/KXBSocketReplySink.h"

#include "kxb/ErrorMessage.h"
#include "kxb/KXBAnswers.h"
#include "kxb/KXBMessage.h"
#include "kxb/Log2.h"

namespace KXB {

KXBSocketReplySink::KXBSocketReplySink(std::shared_ptr<KXBOutboundQueue> outbound, KXBRequestGate* gate)
    : outbound_(std::move(outbound)), gate_(gate) {}

KXBSocketReplySink::~KXBSocketReplySink() { leaveGate(); }

void KXBSocketReplySink::progress(const KXBMessage& report) {
  std::string text;
  report.toText(text);
  outbound_->push(KXBFrameType::Progress, std::move(text));
}

void KXBSocketReplySink::answer(const KXBMessage& answer) {
  std::string text;
  if (answer.toText(text) != 0) {
    // A value of the answer was refused (XML cannot carry it): the text lacks it, and the
    // client must not take it for the whole answer.
    const std::string reason = std::string("the answer could not be written: ") + getErrorMessage();
    KXB_LOG2("kxbagent").put(2, "%s", reason.c_str());
    text = makeGenericErrorAnswer(kErrorFailed, reason)->toText();
  }
  outbound_->push(KXBFrameType::Answer, std::move(text));
  leaveGate();
}

void KXBSocketReplySink::leaveGate() {
  if (KXBRequestGate* gate = gate_.exchange(nullptr)) gate->leave();
}

}  // namespace KXB
