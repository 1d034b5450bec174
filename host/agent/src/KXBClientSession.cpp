#include "kxb/KXBClientSession.h"

#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageLimits.h"
#include "kxb/KXBAnswers.h"
#include "kxb/KXBOutboundQueue.h"
#include "kxb/KXBRequestRouter.h"
#include "kxb/KXBSocketReplySink.h"
#include "kxb/ErrorMessage.h"
#include "kxb/Log2.h"

namespace KXB {

// What the operators keep their messages below is what a frame carries.
static_assert(KXBFrameChannel::kMaxPayload == kMaxMessageBytes);

namespace {

// The wire text of an error answer the host gives itself, in the operators' error layout.
std::string errorAnswerText(int code, const std::string& text) { return makeGenericErrorAnswer(code, text)->toText(); }

}  // namespace

void KXBClientSession::serve(const std::shared_ptr<KXBFrameChannel>& channel,
                             const ucred& peer) const {
  faults_.opened(peer);
  serveFrames(channel, peer);
  faults_.closed(peer);
}

void KXBClientSession::serveFrames(const std::shared_ptr<KXBFrameChannel>& channel, const ucred& peer) const {
  const KXBClientIdentity client{peer.uid, peer.gid, peer.pid};
  char type = 0;
  std::string payload;
  for (;;) {
    switch (channel->receive(type, payload)) {
      case KXBFrameChannel::ReceiveStatus::Frame:
        break;
      case KXBFrameChannel::ReceiveStatus::TooLarge:
        faults_.malformed(peer, "request frame above " + std::to_string(KXBFrameChannel::kMaxPayload) +
                                    " bytes, closing");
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
      faults_.malformed(peer, "a frame of type " + std::to_string(int(static_cast<unsigned char>(type))) +
                                  " where a request was expected");
      channel->send(KXBFrameType::Answer,
                    errorAnswerText(kErrorBadRequest, "expected a request frame"));
      continue;
    }
    auto request = std::make_unique<KXBMessage>();
    if (request->fromText(payload) != 0) {
      const std::string reason = std::string("malformed request: ") + getErrorMessage();
      faults_.malformed(peer, reason);
      channel->send(KXBFrameType::Answer, errorAnswerText(kErrorBadRequest, reason));
      continue;
    }
    faults_.wellFormed(peer);
    if (!gate_.enter()) {
      channel->send(KXBFrameType::Answer, errorAnswerText(kErrorFailed, "the host is shutting down"));
      return;
    }
    // A client that lets frames pile up is cut off from the operator's side; the weak handle
    // leaves the channel's lifetime to the connection.
    const std::weak_ptr<KXBFrameChannel> weakChannel = channel;
    auto outbound = std::make_shared<KXBOutboundQueue>(KXBOutboundQueue::kDefaultMaxBytes, [weakChannel] {
      if (const auto open = weakChannel.lock()) open->shutdown();
    });
    // The sink takes over the request's place at the gate (it leaves once the answer is queued).
    dispatchRequest(std::move(request), client, new KXBSocketReplySink(outbound, &gate_));
    if (!writeFrames(*channel, *outbound)) {
      if (outbound->overflowed())
        KXB_LOG2("kxbagent").put(3, "client pid %d uid %u: more than %zu bytes of answers unread, disconnected",
                                 int(peer.pid), unsigned(peer.uid), KXBOutboundQueue::kDefaultMaxBytes);
      else
        KXB_LOG2("kxbagent").put(4, "client pid %d uid %u: the answer could not be delivered, disconnected",
                                 int(peer.pid), unsigned(peer.uid));
      // The client learns at once; the connection's place is kept until the operator is done
      // with the request, so leaving clients cannot pile up work beyond the connection limit.
      channel->close();
      outbound->waitAnswered();
      return;
    }
  }
}

bool KXBClientSession::writeFrames(KXBFrameChannel& channel, KXBOutboundQueue& outbound) {
  for (;;) {
    std::optional<KXBOutboundQueue::Frame> frame = outbound.next();
    if (!frame) return false;
    if (!channel.send(frame->type, frame->payload)) {
      outbound.drop();
      return false;
    }
    if (frame->type == KXBFrameType::Answer) return true;
  }
}

void KXBClientSession::refuse(KXBFrameChannel& channel, const ucred& peer, std::size_t limit) const {
  faults_.refused(peer, limit);
  channel.send(KXBFrameType::Answer,
               errorAnswerText(kErrorFailed, "too many connections (limit " + std::to_string(limit) + ")"));
}

}  // namespace KXB
