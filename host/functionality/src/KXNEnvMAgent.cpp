/*
 * Sends start, stop and delete commands for one virtual machine through a common send, which
 * passes no reader for an answer.
 */
#include "kxb/KXNEnvMAgent.h"

#include "kxb/KXBGUIDReader.h"
#include "kxb/KXBMessageIterator.h"

namespace KXN {

int KXNEnvMAgent::start(const KXB::KXBEID& vm) { return send(kStartCommand, vm, nullptr); }

int KXNEnvMAgent::stop(const KXB::KXBEID& vm, int force) { return send(kStopCommand, vm, &force); }

int KXNEnvMAgent::del(const KXB::KXBEID& vm) { return send(kDelCommand, vm, nullptr); }

// A null force leaves its element out. stop passes an address, so even a force of 0 is written.
int KXNEnvMAgent::send(const char* command, const KXB::KXBEID& vm, const int* force) {
  return sendCommand(
      command, 0, kOperatorId,
      [&](KXB::KXBMessageIterator& body) {
        if (const int rc = body.putObj(vm, kVmElement); rc != 0) return rc;
        return force ? body.putValueInt(*force, kForceElement) : 0;
      },
      nullptr);
}

}  // namespace KXN
