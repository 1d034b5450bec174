// The request this thread works for, as the log names it ("policym set_policy, client uid
// 1000 pid 42"), so that a failure logged deep in a library says whose request met it.
// Empty outside a request. The operator frame sets it for the length of each request.
#pragma once

#include <string>

namespace KXB {

// Makes text this thread's log context until the scope ends, then restores the previous one.
class KXBLogContextScope {
 public:
  explicit KXBLogContextScope(std::string text);
  ~KXBLogContextScope();
  KXBLogContextScope(const KXBLogContextScope&) = delete;
  KXBLogContextScope& operator=(const KXBLogContextScope&) = delete;

 private:
  std::string previous_;
};

const std::string& logContext() noexcept;

}  // namespace KXB
