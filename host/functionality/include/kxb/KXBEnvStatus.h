// KXBEnvStatus: the state of an environment as the host reports it.
#pragma once

namespace KXB {

class KXBEnvStatus {
 public:
  static constexpr int Running = 6;

  KXBEnvStatus() = default;
  explicit KXBEnvStatus(int state) noexcept : state(state) {}

  bool isRunning() const noexcept { return state == Running; }

  int state = 0;  // the state code
};

}  // namespace KXB
