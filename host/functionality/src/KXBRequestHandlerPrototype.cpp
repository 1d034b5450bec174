#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

namespace {

// What the transport saw, for the handlers' logs: a node that hangs must read differently
// from one that is down.
const char* outcomeText(int code) {
  switch (code) {
    case KXBRequestHandlerPrototype::TimeoutError: return "timed out: no answer within the request's time-out";
    case KXBRequestHandlerPrototype::CancelError: return "cancelled, or the host is stopping";
    case KXBRequestHandlerPrototype::DisconnectError:
      return "refused: nobody accepts on the node's socket, its peer is not trusted, or the node is not in the group";
    case KXBRequestHandlerPrototype::BrokenError:
      return "closed or unreadable: the connection broke, or the answer is not a message";
    default: return "";
  }
}

}  // namespace

KXBRequestHandlerPrototype::~KXBRequestHandlerPrototype() = default;

void KXBRequestHandlerPrototype::defaultHandleError(int code) {
  KXBRequestErrorData error;
  error.code = code;
  error.message = outcomeText(code);
  handleError(error);
}

}  // namespace KXB
