/*
 * Sends one command to a node and brings its outcome to the request's handler. beginCommand
 * prepares a body and wraps it into a request envelope, and endCommandWithAnswer then sends the
 * envelope's text over the node's transport. An AgentCall stands for the request in flight: the
 * transport reports into it, and it decodes the answer and calls the handler once, on an event
 * loop for asynchronous requests or on the calling thread for synchronous ones. Failures before
 * sending take the same route, so the handler hears of them too.
 */
#include "kxb/KXBRequestAgent.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kxb/ErrorMessage.h"
#include "kxb/KXBAccessPrototype.h"
#include "kxb/KXBEventLoop.h"
#include "kxb/KXBEventLoopView.h"
#include "kxb/KXBMessage.h"
#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBRequestHandlerAgentPrototype.h"
#include "kxb/KXBRequestRouter.h"

namespace KXB {

namespace {

// One request in flight: takes the transport's reply and turns it into the handler's one
// outcome, on the loop (async) or on the waiting caller's thread (sync).
class AgentCall : public KXBNodeReply, public KXBConnectionPrototype {
 public:
  AgentCall(KXBRequestHandlerSP handler, std::unique_ptr<KXBMsgReader> reader, KXBEventLoopPrototype* loop)
      : handler_(std::move(handler)), reader_(std::move(reader)), loop_(loop) {}

  void setNodeCall(KXBNodeCallSP call) {
    std::lock_guard lock(mutex_);
    nodeCall_ = std::move(call);
  }

  void cancel() {
    KXBNodeCallSP call;
    {
      std::lock_guard lock(mutex_);
      call = nodeCall_;
    }
    // Called outside the lock: a transport that reports the cancel at once through failed() would
    // lock mutex_ again on this thread and deadlock.
    if (call) call->cancel();
  }

  void answered(const std::string& answerText) override { finish(0, answerText); }
  void failed(int code) override { finish(code, {}); }

  // sync: waits for the transport's reply, then delivers. Returns the outcome's code.
  int waitAndDeliver() {
    {
      std::unique_lock lock(mutex_);
      // The wait has no limit of its own and relies on the transport to end the request, time-outs
      // included. A reply that came before the wait began is seen by the predicate.
      replied_.wait(lock, [&] { return hasReply_; });
    }
    return deliver();
  }

 private:
  void finish(int code, const std::string& text) {
    {
      std::lock_guard lock(mutex_);
      if (hasReply_) return;  // a transport answers once; a late cancel is ignored
      hasReply_ = true;
      failure_ = code;
      answerText_ = text;
      nodeCall_.reset();
    }
    if (!loop_) {
      replied_.notify_all();
      return;
    }
    boost::intrusive_ptr<AgentCall> self(this);
    // The captured reference keeps the call alive until the lambda has run. If the chosen loop
    // refuses the post, the host's loop takes it, so the outcome is not lost.
    if (!loop_->post([self] { self->deliver(); })) hostEventLoop().post([self] { self->deliver(); });
  }

  // Calls the handler once; returns 0 or the code delivered.
  int deliver() {
    // The exchange lets one delivery through; a repeated one returns 0, not the code.
    if (delivered_.exchange(true)) return 0;
    int code = failure_;
    KXBRequestErrorData error;
    // The checks go from the outside in: text that is no message becomes kNodeBroken, an error
    // status keeps the node's code, and only a good answer reaches the reader. Without a reader, a
    // good status is enough.
    if (code == 0) {
      KXBMessage answer;
      if (answer.fromText(answerText_) != 0) {
        code = kNodeBroken;
      } else if (const KXBAnswerStatus status = inspectAnswer(answer); status.kind == KXBAnswerStatus::Kind::Error) {
        // An error answer of code 0 is still an error.
        code = status.code != 0 ? status.code : 1;
        error.message = status.text;
      } else if (reader_) {
        std::unique_ptr<KXBMessageIterator> it(answer.getIterator());
        // Cleared first, so that a text found after the read comes from this reader and not from
        // an earlier failure.
        clearErrorMessage();
        if (const int read = reader_->read(*it); read != 0) {
          code = read;
          error.message = "the answer could not be read";
          if (*getErrorMessage() != 0) error.message += std::string(": ") + getErrorMessage();
        }
      }
    }
    reader_.reset();
    // Moving the handler into a local ends the call's hold on it, as the call itself stays
    // reachable through the context's connection after delivery.
    KXBRequestHandlerSP handler = std::move(handler_);
    if (!handler) return code;
    switch (code) {
      case 0: handler->handleOk(); break;
      case kNodeTimeout: handler->handleTimeout(); break;
      case kNodeCancelled: handler->handleCancel(); break;
      case kNodeUnreachable: handler->handleDisconnect(); break;
      case kNodeBroken: handler->handleBroken(); break;
      // Only this branch passes a code and text on; the four transport outcomes above have
      // callbacks without arguments.
      default:
        error.code = code;
        handler->handleError(error);
    }
    return code;
  }

  KXBRequestHandlerSP handler_;
  std::unique_ptr<KXBMsgReader> reader_;
  KXBEventLoopPrototype* loop_;  // null: sync
  std::mutex mutex_;
  std::condition_variable replied_;
  bool hasReply_ = false;      // guarded by mutex_
  int failure_ = 0;            // guarded by mutex_ until hasReply_
  std::string answerText_;     // guarded by mutex_ until hasReply_
  KXBNodeCallSP nodeCall_;     // guarded by mutex_
  std::atomic<bool> delivered_{false};
};

}  // namespace

// Returns 1 if there is no connection yet or it is not an AgentCall. A 0 does not mean that the
// request has ended.
int KXBRequestHandlerAgentPrototype::cancel() {
  auto* call = dynamic_cast<AgentCall*>(getConnection().get());
  if (!call) return 1;
  call->cancel();
  return 0;
}

KXBConnectionSP KXBRequestHandlerAgentPrototype::getConnection() const {
  const KXBRequestContextSP context = getContext();
  return context ? context->connection : nullptr;
}

KXBRequestAgent::KXBRequestAgent(const KXBEID& node, KXBAccessProviderSP provider)
    : node_(node), provider_(std::move(provider)) {}

KXBRequestAgent::~KXBRequestAgent() = default;

KXBRequestContextSP KXBRequestAgent::createContext() const {
  return KXBRequestContextSP(new KXBRequestContextPrototype(provider_));
}

// Starts a fresh body, dropping one that was never wrapped. The iterator returned here is deleted
// by addCommand.
KXBMessageIterator* KXBRequestAgent::beginCommandInternal(int namespaceId, const char*) {
  body_ = std::make_unique<KXBMessage>();
  KXBMessageIterator* body = body_->getIterator();
  if (namespaceId != 0) body->setNSID(namespaceId);
  return body;
}

// Takes over body and returns an iterator on the new envelope, or null if the envelope could not
// be made. A null command or operator is sent as an empty string.
KXBMessageIterator* KXBRequestAgent::addCommand(KXBMessageIterator* body, const char* command, int namespaceId,
                                                const char* operatorId) {
  delete body;  // it pointed into body_, which the envelope replaces
  request_ = makeRequest(operatorId ? operatorId : "", command ? command : "", body_.get());
  body_.reset();
  if (!request_) return nullptr;
  KXBMessageIterator* it = request_->getIterator();
  if (namespaceId != 0) it->setNSID(namespaceId);
  return it;
}

KXBMessageIterator* KXBRequestAgent::beginCommand(const char* command, int namespaceId, const char* operatorId) {
  return addCommand(beginCommandInternal(namespaceId, operatorId), command, namespaceId, operatorId);
}

int KXBRequestAgent::endCommandWithAnswer(std::unique_ptr<KXBMsgReader> reader) {
  const KXBRequestContextSP context = getContext();
  // Without a handler nobody could be told later, so such a request runs synchronously whatever
  // the context says.
  const bool async = !context->synchronous && context->handler;
  KXBEventLoopPrototype* loop = nullptr;
  if (async) {
    // The loop of the operator's access, but never its closable view: an outcome queued
    // there when the operator disconnects would be dropped, and every request must end.
    const KXBAccessSP access = provider_ ? provider_->getAccess() : nullptr;
    loop = access ? &access->getEventLoop() : &hostEventLoop();
    if (auto* view = dynamic_cast<KXBEventLoopView*>(loop)) loop = &view->loop();
  }
  boost::intrusive_ptr<AgentCall> call(new AgentCall(context->handler, std::move(reader), loop));
  // The connection and the handler's context are set before anything is sent, because the reply
  // may arrive on another thread before send returns, and cancel finds the call through them.
  context->connection = call;
  if (context->handler) context->handler->setContext(context);

  std::string text;
  int sent = kNodeBroken;
  if (!request_ || request_->toText(text) != 0) {
    call->failed(kNodeBroken);  // nothing that could be sent
  } else if (const KXBNodeTransportSP transport = KXBNodeDirectory::instance().transportFor(node_); !transport) {
    sent = kNodeUnreachable;
    call->failed(kNodeUnreachable);
  } else {
    // A time-out counts only if it is both flagged and positive: a flagged 0 and an unflagged 30
    // both give kDefaultTimeoutSeconds.
    const int seconds = context->timeoutFlag && context->timeoutSeconds > 0 ? context->timeoutSeconds
                                                                          : kDefaultTimeoutSeconds;
    KXBNodeCallSP nodeCall;
    sent = transport->send(text, seconds, call, &nodeCall);
    call->setNodeCall(std::move(nodeCall));
  }
  request_.reset();
  // An asynchronous caller gets only the result of sending, and a failure reported here also
  // reaches its handler. A synchronous caller gets the code that was delivered.
  if (async) return sent;
  return call->waitAndDeliver();
}

}  // namespace KXB
