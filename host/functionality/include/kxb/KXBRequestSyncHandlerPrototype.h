// KXBRequestSyncHandlerPrototype: the handler of a synchronous request. The outcome is
// known when the call returns; this handler keeps it (result and error) and passes
// progress reports on to onProgress for callers that want to see them. The client of the
// running request already gets every report through the request context, so an override
// must not forward them to it again. Not locked: used by the thread that runs the request.
#pragma once

#include "kxb/KXBRequestHandlerPrototype.h"

namespace KXB {

class KXBRequestSyncHandlerPrototype : public KXBRequestHandlerPrototype {
 public:
  // Nothing runs in the background, so there is nothing to stop: returns 1.
  int cancel() override { return 1; }
  void handleOk() override {}
  void handleError(const KXBRequestErrorData& error) override { error_ = error; }
  void handleProgress(const KXBRequestProgressData& progress) override { onProgress(progress); }

  // 0 after handleOk, the error code after handleError.
  int result() const noexcept { return error_.code; }
  const KXBRequestErrorData& errorData() const noexcept { return error_; }

 protected:
  virtual void onProgress(const KXBRequestProgressData&) {}

 private:
  KXBRequestErrorData error_;
};

using KXBRequestSyncHandlerSP = boost::intrusive_ptr<KXBRequestSyncHandlerPrototype>;

}  // namespace KXB
