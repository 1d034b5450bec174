// SampleMRequest: what one "sample_manager" request uses besides its iterators: a local
// sample manager of its own (made on first use with the operator's local access), the
// request handler that carries the library's and the nodes' progress to the client, and
// the start and finish reports around the work (start() once; the destructor finishes
// what was started, so every return path of a handler closes the frame). While it lives,
// every report of the request passes the credential mask (KXBSecretMask).
// Lives on the handler's stack; holds, does not own, the operator and the request.
#pragma once

#include <memory>
#include <string>

#include "kxb/KXBProgressReport.h"
#include "kxb/KXBRequestSyncHandlerPrototype.h"
#include "kxb/KXBSampleMLocal.h"

namespace KXB {

class KXBOperatorFunctionalPrototype;
class KXBMessageIterator;

class SampleMRequest {
 public:
  SampleMRequest(KXBOperatorFunctionalPrototype* op, KXBMessageIterator* request);
  ~SampleMRequest();
  SampleMRequest(const SampleMRequest&) = delete;
  SampleMRequest& operator=(const SampleMRequest&) = delete;

  void start();
  // The request's local sample manager, called directly.
  KXBSampleMLocal& local();
  // The same, synchronous with its progress going to the client.
  KXBSampleM& synced();
  // A new handler for one synchronous call.
  static KXBRequestSyncHandlerSP makeRequestHandler() {
    return KXBRequestSyncHandlerSP(new KXBRequestSyncHandlerPrototype);
  }
  // One synchronous call of a node's agent: call(agent.sync(...)). A failure leaves the
  // node's own text as the last-error text (a text of ours when the node gave none), so
  // the answer never carries a text of an earlier call.
  template <class Agent, class Call>
  static int onNode(Agent& agent, Call&& call) {
    const KXBRequestSyncHandlerSP h = makeRequestHandler();
    const int result = call(agent.sync(h, ""));
    if (result != 0) nodeFailed(result, h->errorData().message);
    return result;
  }
  // One step report ("Stopping Virtual Environment", ...).
  void progress(const std::string& text);

 private:
  static void nodeFailed(int result, const std::string& text);

  KXBOperatorFunctionalPrototype* m_operator;
  KXBMessageIterator* m_request;
  // Every report of the request passes the credential mask, as its answer's texts do.
  KXBReportTextMask m_reports;
  std::unique_ptr<KXBSampleMLocal> m_local;
  bool m_started = false;
};

}  // namespace KXB
