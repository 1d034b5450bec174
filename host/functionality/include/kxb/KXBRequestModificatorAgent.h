// KXBRequestModificatorAgent<K>: a request of kind K sent to another node: the agent
// request (KXBRequestAgent) under the host's modifiers of K. beginTransaction and
// endTransaction forward to the agent request; K supplies getThis.
//
// A typed agent is a few lines on it (the kind's interface K declares the operations and
// getThis; each operation writes its arguments and sends with sendCommand):
//
//   class KXBPerfMonAgent : public KXBRequestModificatorAgent<KXBPerfMon>, public virtual KXBPerfMon {
//    public:
//     using KXBRequestModificatorAgent::KXBRequestModificatorAgent;
//     int getPerfData(Values* out) override {
//       return sendCommand("get_perf_data", 0, "kxbperfmon", [](KXBMessageIterator&) { return 0; },
//                          std::make_unique<ValuesReader>(out));
//     }
//   };
//
// Out-arguments filled by the reader must live until the outcome (in the handler object
// for async calls). Not thread-safe: one request per object, on one thread.
#pragma once

#include <memory>

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBRequestAgent.h"
#include "kxb/KXBRequestModificatorImpl.h"

namespace KXB {

template <class K>
class KXBRequestModificatorAgent : public KXBRequestAgent, public virtual KXBRequestModificatorImpl<K> {
 public:
  KXBRequestModificatorAgent(const KXBEID& node, KXBAccessProviderSP provider)
      : KXBRequestAgent(node, std::move(provider)) {}
  ~KXBRequestModificatorAgent() override = default;

  KXBRequestContextSP createContext() const override { return KXBRequestAgent::createContext(); }
  int beginTransaction() override { return KXBRequestAgent::beginTransaction(); }
  int endTransaction(const KXBRequestHandlerSP& handler) override { return KXBRequestAgent::endTransaction(handler); }

 protected:
  // One command: writeArguments(body) (non-zero: nothing is sent and that is the result;
  // the reader is deleted), then endCommandWithAnswer with reader. Returns what it returns.
  template <class WriteArguments>
  int sendCommand(const char* command, int namespaceId, const char* operatorId, WriteArguments writeArguments,
                  std::unique_ptr<KXBMsgReader> reader) {
    std::unique_ptr<KXBMessageIterator> body(beginCommand(command, namespaceId, operatorId));
    if (!body) return -1;
    if (const int written = writeArguments(*body); written != 0) return written;
    body.reset();
    return endCommandWithAnswer(std::move(reader));
  }
};

}  // namespace KXB
