// KXBFilerAgent: the file manager of one node of the group, reached through the node's
// "filer" operator. Commands and answers:
//   "get_mount_info"  <answer><mount><device>…</device><mount_point>…</mount_point><fs>…</fs></mount>…</answer>
//   "realpath" <path>…</path>  <answer><path>…</path></answer>
// One request per object; not thread-safe (see KXBRequestAgent).
#pragma once

#include "kxb/KXBFiler.h"
#include "kxb/KXBRequestModificatorAgent.h"

namespace KXB {

class KXBFilerAgent : public KXBRequestModificatorAgent<KXBFiler>, public virtual KXBFiler {
 public:
  static constexpr const char* kOperatorId = "filer";
  static constexpr const char* kMountInfoCommand = "get_mount_info";
  static constexpr const char* kRealPathCommand = "realpath";

  using KXBRequestModificatorAgent<KXBFiler>::KXBRequestModificatorAgent;
  ~KXBFilerAgent() override = default;

  KXBFiler& getThis() override { return *this; }
  // An answer without what it must hold fails the outcome with -1.
  int getMountInfo(std::vector<KXBDevMountInfo>* mounts) override;
  int realPath(const std::string& path, std::string* resolved) override;
};

}  // namespace KXB
