// KXBRequestAgent: a request to an operator of one node of the group (the own node
// included), sent through the node directory's transport for that node.
//
// Order of use: beginCommand (command, namespace, operator) gives an iterator on the
// command's body, the caller writes the arguments and deletes it; the modifiers of the
// request kind (async/sync, timeout, …) set the context; endCommandWithAnswer sends and
// takes the answer reader.
//
// Outcomes: every request sent ends in exactly one outcome of its handler: handleOk
// (after the reader read the answer), handleError (an error answer, or the reader's code
// when it could not read it), or the failures -2 time-out, -3 cancel, -4 disconnect
// (the node cannot be reached), -5 broken (the connection broke or the answer is not a
// message). That holds also when the request cannot leave: the handler then hears it too.
// - async: endCommandWithAnswer returns at once (0 when sent, else the failure code); the
//   outcome runs later on the event loop of the provider's access (the loop itself, not
//   the operator's view of it, so it runs also after the operator disconnected: a handler
//   must not reach into a disconnected operator), or on the host's loop when there is no
//   access, never inside endCommandWithAnswer.
// - sync, or no handler: endCommandWithAnswer waits for the outcome, delivers it to the
//   handler (if any) on the calling thread and returns 0, or the error or failure code.
//   Never call it so from an event loop's own callback: the loop is needed elsewhere.
// Without a time-out set, a request waits at most kDefaultTimeoutSeconds.
//
// One request per object; not thread-safe (an agent belongs to the thread building it).
#pragma once

#include <memory>

#include "kxb/KXBAccessProviderPrototype.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBMsgReader.h"
#include "kxb/KXBRequest.h"
#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

class KXBMessage;
class KXBMessageIterator;

class KXBRequestAgent : public virtual KXBRequest {
 public:
  static constexpr int kDefaultTimeoutSeconds = 60;

  KXBRequestAgent(const KXBEID& node, KXBAccessProviderSP provider);
  ~KXBRequestAgent() override;

  KXBRequestContextSP createContext() const override;
  // Each command is its own request here: nothing to open or close.
  int beginTransaction() { return 0; }
  int endTransaction(const KXBRequestHandlerSP&) { return 0; }

  // The body of a new command for operatorId of the node (namespace 0: none). Null when
  // the command is not a valid element name; the caller owns (deletes) the iterator.
  KXBMessageIterator* beginCommand(const char* command, int namespaceId, const char* operatorId);
  // Sends the command (see the brief); takes the reader (may be null: nothing read).
  int endCommandWithAnswer(std::unique_ptr<KXBMsgReader> reader);

  const KXBEID& node() const noexcept { return node_; }

 protected:
  KXBMessageIterator* beginCommandInternal(int namespaceId, const char* operatorId);
  KXBMessageIterator* addCommand(KXBMessageIterator* body, const char* command, int namespaceId,
                                 const char* operatorId);

 private:
  KXBEID node_;
  KXBAccessProviderSP provider_;
  std::unique_ptr<KXBMessage> body_;     // between beginCommandInternal and addCommand
  std::unique_ptr<KXBMessage> request_;  // the envelope, once addCommand made it
};

}  // namespace KXB
