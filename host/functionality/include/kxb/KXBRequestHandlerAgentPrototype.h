// KXBRequestHandlerAgentPrototype: the handler of a request sent to another node through
// an agent (KXBRequestAgent). The agent gives it the request's context before sending;
// getConnection is the request in flight, and cancel stops it (the outcome is then
// handleCancel, -3), unless it has ended. Users override handleOk and handleError.
#pragma once

#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

class KXBRequestHandlerAgentPrototype : public KXBRequestHandlerPrototype {
 public:
  // 0 when a request in flight was asked to stop; 1 when there is none.
  int cancel() override;
  // The request in flight (null before sending).
  virtual KXBConnectionSP getConnection() const;
};

}  // namespace KXB
