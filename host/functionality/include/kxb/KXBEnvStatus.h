// KXBEnvStatus: the state of an environment as the host reports it: the state code and a
// second value that qualifies it (0 when the reporter gives none). Status events carry
// the new and the old status as two of these.
// Plain value: no locking.
#pragma once

namespace KXB {

class KXBEnvStatus {
 public:
  static constexpr int Running = 6;

  KXBEnvStatus() = default;
  explicit KXBEnvStatus(int state, int detail = 0) noexcept : state(state), detail(detail) {}

  bool isRunning() const noexcept { return state == Running; }

  friend bool operator==(const KXBEnvStatus& a, const KXBEnvStatus& b) noexcept {
    return a.state == b.state && a.detail == b.detail;
  }
  friend bool operator!=(const KXBEnvStatus& a, const KXBEnvStatus& b) noexcept { return !(a == b); }

  int state = 0;   // the state code
  int detail = 0;  // the second value of the status
};

}  // namespace KXB
