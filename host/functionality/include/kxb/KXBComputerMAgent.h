// KXBComputerMAgent: the computer manager of one node of the group, reached through the
// node's "computerm" operator. The answer of "get_disks":
//   <answer><disk><name>sda</name>
//     <partition><device>/dev/sda1</device><mount_point>/</mount_point><size>…</size><free>…</free></partition>
//   </disk>…</answer>
// One request per object; not thread-safe (see KXBRequestAgent).
#pragma once

#include "kxb/KXBComputerM.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXB {

class KXBComputerMAgent : public KXBRequestModificatorAgent<KXBComputerM>, public virtual KXBComputerM {
 public:
  static constexpr const char* kOperatorId = "computerm";
  static constexpr const char* kDisksCommand = "get_disks";

  using KXBRequestModificatorAgent<KXBComputerM>::KXBRequestModificatorAgent;
  ~KXBComputerMAgent() override = default;

  KXBComputerM& getThis() override { return *this; }
  // An answer that is not a disk list (a disk or partition without its name or mount
  // point, a size that is no number) fails the outcome with -1.
  int getDisks(std::vector<KXBDisk>* disks) override;
};

}  // namespace KXB
