/*
 * Passes sendCommand a callback that fills the request with the machine's id, then the sample, and
 * stops at the first element that fails.
 */
#include "KXNSampleMAgent.h"

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"

namespace KXN {

int KXNSampleMAgent::reinstall(const KXB::KXBEID& vm, const KXB::KXBEnvSample& sample) {
  return sendCommand(
      kReinstallCommand, 0, kOperatorId,
      [&](KXB::KXBMessageIterator& body) {
        if (const int rc = body.putObj(vm, kVmElement); rc != 0) return rc;
        return body.putObj(sample, KXB::KXBEnvSample::kElement);
      },
      nullptr);
}

}  // namespace KXN
