// KXBRequestHandlerPrototype: receives the outcome of a request. The host calls exactly
// one outcome operation: handleOk, handleError, or one of the four failures below, which
// by default become handleError with a fixed code through defaultHandleError:
//   time-out -2, cancel -3, disconnect -4, broken connection -5.
// Reference-counted (virtual base KXBRefCounter): whoever may call the handler later
// holds an intrusive handle, so the handler outlives the code that made the request.
#pragma once

#include "kxb/KXBRefCounter.h"
#include "kxb/KXBRequestContextPrototype.h"
#include "kxb/KXBRequestErrorData.h"
#include "kxb/KXBRequestProgressData.h"

namespace KXB {

class KXBRequestHandlerPrototype;
using KXBRequestHandlerSP = boost::intrusive_ptr<KXBRequestHandlerPrototype>;

class KXBRequestHandlerPrototype : public virtual KXBRefCounter {
 public:
  static constexpr int TimeoutError = -2;
  static constexpr int CancelError = -3;
  static constexpr int DisconnectError = -4;
  static constexpr int BrokenError = -5;

  KXBRequestHandlerPrototype() = default;

  virtual int cancel() = 0;
  virtual void handleStart() {}
  virtual void handleFinish() {}
  virtual void handleOk() = 0;
  virtual void handleError(const KXBRequestErrorData& error) = 0;
  virtual void handleProgress(const KXBRequestProgressData&) {}
  virtual void handleTimeout() { defaultHandleError(TimeoutError); }
  virtual void handleCancel() { defaultHandleError(CancelError); }
  virtual void handleBroken() { defaultHandleError(BrokenError); }
  virtual void handleDisconnect() { defaultHandleError(DisconnectError); }
  // Returns 1 and does nothing else.
  virtual int doCancel(const KXBRequestHandlerSP&) { return 1; }
  virtual void setContext(const KXBRequestContextSP& context) { context_ = context; }
  ~KXBRequestHandlerPrototype() override;
  // Calls handleError with the code and an empty text.
  virtual void defaultHandleError(int code);
  virtual KXBRequestContextSP getContext() const { return context_; }

 private:
  KXBRequestContextSP context_;  // the request this handler answers for; may be empty
};

}  // namespace KXB
