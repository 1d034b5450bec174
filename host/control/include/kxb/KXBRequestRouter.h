// The meeting point of the host process and the operator frame: the host hands every
// client request to dispatchRequest and receives the outcome through a KXBReplySink;
// everything between (the operator registry, accessers, worker threads, command tables,
// error answers) stays behind this header.
//
// Message layout (XML text form of the message area):
//   request:  <COMMAND operator="ID">body…</COMMAND>
//             The root element is named after the command and carries the operator id;
//             its children are the request body. Handlers get an iterator on it.
//   answer:   <answer>…</answer>; a handler writes its result elements directly under it,
//             or <ok/>, or <error><code>N</code><text>…</text></error>.
//   progress: <progress><text>…</text><current>N</current><total>N</total></progress>
//             and the marks of a long command's start, finish and time-out, told apart by
//             a "stage" attribute (KXBProgressReport.h).
//
// Thread-safety: every function here may be called from any thread at any time between
// the host's start and shutdownOperators(). Sinks are called on operator worker threads,
// possibly on several at once for different requests; one request's calls come from one
// thread, progress before answer.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "kxb/KXBRefCounter.h"

namespace KXB {

class KXBMessage;

// Who sent a request: the peer credentials of the client's socket (SO_PEERCRED).
struct KXBClientIdentity {
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  pid_t pid = 0;
};

// Receives what an operator answers for one request. Held by the request until it is
// answered, so a sink may outlive the client connection it writes to: implementations
// must tolerate a peer that is gone (drop the frames).
class KXBReplySink : public virtual KXBRefCounter {
 public:
  // Zero or more per request, all before the answer.
  virtual void progress(const KXBMessage& report) = 0;
  // Exactly once per dispatched request, also for requests that fail before any operator
  // sees them (unknown operator, malformed envelope) and for requests cut off by shutdown.
  virtual void answer(const KXBMessage& answer) = 0;
};
using KXBReplySinkHandle = boost::intrusive_ptr<KXBReplySink>;

// Builds a request envelope. body may be null (no arguments); otherwise a copy of it is
// the envelope: its root is renamed to the command (children and marks stay) and gets
// the operator attribute. Null when the command is not a valid element name.
std::unique_ptr<KXBMessage> makeRequest(const std::string& operatorId, const std::string& command,
                                        const KXBMessage* body);

// What an answer says, for clients and tests.
struct KXBAnswerStatus {
  enum class Kind { Result, Ok, Error };
  Kind kind = Kind::Result;  // Result: answer elements other than ok/error (or none)
  int code = 0;              // Error only
  std::string text;          // Error only: the formatted error text
};
KXBAnswerStatus inspectAnswer(const KXBMessage& answer);

// Finds the operator named in the envelope and queues the request on its accesser; returns
// at once. An unknown operator or command, a missing command element or a null request is
// answered through the sink with an error answer; this never throws for bad input.
// The identity is what the operator sees through currentClient() while it runs.
void dispatchRequest(std::unique_ptr<KXBMessage> request, const KXBClientIdentity& client,
                     KXBReplySinkHandle sink);

// Starts every registered operator that is not running yet (newOperator, newAccesser,
// init), hands each running operator a copy of the configuration (setConfiguration) and
// calls its reconfigure. The configuration's root holds <data><OPERATOR_ID><configuration>
// sections; an operator without a section keeps its defaults. Operators registered later
// (a plug-in loaded afterwards) start on their first request with the last configuration.
void configureOperators(const KXBMessage& configuration);

// Blocks until every request dispatched so far has been answered.
void drainRequests();

// Answers every queued request with an error, stops the accessers (joins their workers)
// and drops the operator instances. Call after drainRequests and before the plug-ins'
// fini exports: an operator's code lives in its plug-in and must not run, nor be
// destroyed, after the plug-in is unloaded. Requests dispatched afterwards start the
// operators anew.
void shutdownOperators();

// The client of the request the calling thread is running, or null outside a request
// (timers, events, the host's own threads).
const KXBClientIdentity* currentClient() noexcept;
// The user id of that client; none outside a request or for a client whose user is not
// known (uid -1).
std::optional<uid_t> currentClientUid() noexcept;

}  // namespace KXB
