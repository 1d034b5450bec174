// HWExec: the runner for programs on the hardware node (the file-share client among
// them); a GenExec with the hardware-node flag set.
#pragma once

#include "kxb/GenExec.h"

namespace KXB {

class HWExec : public GenExec {
 public:
  HWExec() noexcept : GenExec(0x4000) {}
};

}  // namespace KXB
