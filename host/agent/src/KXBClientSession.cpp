#include "kxb/KXBClientSession.h"

#include "kxb/KXBMessage.h"
#include "kxb/KXBAnswers.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSocketReplySink.h"
#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

namespace KXB {

namespace {

// The wire text of an error answer the host gives itself, in the operators' error layout.
std::string errorAnswerText(int code, const std::string& text) { return makeGenericErrorAnswer(code, text)->toText(); }

}  // namespace

void KXBClientSession::serve(const std::shared_ptr<KXBFrameChannel>& channel,
                             const ucred& peer) const {
  const KXBClientIdentity client{peer.uid, peer.gid, peer.pid};
  char type = 0;
  std::string payload;
  for (;;) {
    switch (channel->receive(type, payload)) {
      case KXBFrameChannel::ReceiveStatus::Frame:
        break;
      case KXBFrameChannel::ReceiveStatus::TooLarge:
        KXB_LOG2("kxbagent").put(3, "client pid %d uid %u: request frame above %zu bytes, closing",
                                 int(peer.pid), unsigned(peer.uid), KXBFrameChannel::kMaxPayload);
        channel->send(KXBFrameType::Answer,
                      errorAnswerText(kErrorBadRequest,
                                      "request frame larger than " +
                                          std::to_string(KXBFrameChannel::kMaxPayload) + " bytes"));
        return;
      case KXBFrameChannel::ReceiveStatus::Closed:
      case KXBFrameChannel::ReceiveStatus::Broken:
        return;
    }
    if (type != static_cast<char>(KXBFrameType::Request)) {
      channel->send(KXBFrameType::Answer,
                    errorAnswerText(kErrorBadRequest, "expected a request frame"));
      continue;
    }
    auto request = std::make_unique<KXBMessage>();
    if (request->fromText(payload) != 0) {
      const std::string reason = std::string("malformed request: ") + getErrorMessage();
      KXB_LOG2("kxbagent").put(3, "client pid %d uid %u: %s", int(peer.pid), unsigned(peer.uid),
                               reason.c_str());
      channel->send(KXBFrameType::Answer, errorAnswerText(kErrorBadRequest, reason));
      continue;
    }
    if (!gate_.enter()) {
      channel->send(KXBFrameType::Answer, errorAnswerText(kErrorFailed, "the host is shutting down"));
      return;
    }
    struct Admitted {  // leaves the gate however the request ends
      KXBRequestGate& gate;
      ~Admitted() { gate.leave(); }
    } admitted{gate_};
    boost::intrusive_ptr<KXBSocketReplySink> sink(new KXBSocketReplySink(channel));
    dispatchRequest(std::move(request), client, sink);
    sink->waitForAnswer();
  }
}

void KXBClientSession::refuse(KXBFrameChannel& channel, const ucred& peer, std::size_t limit) {
  KXB_LOG2("kxbagent").put(3, "client pid %d uid %u: refused, %zu connections already served",
                           int(peer.pid), unsigned(peer.uid), limit);
  channel.send(KXBFrameType::Answer,
               errorAnswerText(kErrorFailed, "too many connections (limit " + std::to_string(limit) + ")"));
}

}  // namespace KXB
