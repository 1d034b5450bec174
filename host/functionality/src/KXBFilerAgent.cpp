/*
 * Client side of two filer queries: each method sends one command through sendCommand, together
 * with a body writer and a reader that turns the answer into the caller's value. The readers build
 * their result in a local variable and move it out only once the answer has been read in full, so
 * a failed read leaves the caller's output as it was. A null output pointer is accepted: the
 * answer is still checked, then dropped.
 */
#include "kxb/KXBFilerAgent.h"

#include <utility>

namespace KXB {

namespace {

class MountInfoReader : public KXBMsgReader {
 public:
  explicit MountInfoReader(std::vector<KXBDevMountInfo>* out) : out_(out) {}
  int read(KXBMessageIterator& answer) override {
    std::vector<KXBDevMountInfo> mounts;
    KXBMessageIterator at(answer);
    for (int more = at.firstChild("mount"); more == 0; more = at.nextSibling("mount")) {
      KXBDevMountInfo& mount = mounts.emplace_back();
      // Device and mount point are required, and a single entry lacking one of them fails the
      // whole list. The file system is optional, so its result is ignored.
      if (at.getValue(mount.device, "device") != 0 || at.getValue(mount.mountPoint, "mount_point") != 0) return -1;
      at.getValue(mount.fileSystem, "fs");
    }
    if (out_) *out_ = std::move(mounts);
    return 0;
  }

 private:
  std::vector<KXBDevMountInfo>* out_;
};

class PathReader : public KXBMsgReader {
 public:
  explicit PathReader(std::string* out) : out_(out) {}
  int read(KXBMessageIterator& answer) override {
    std::string path;
    if (answer.getValue(path, "path") != 0 || path.empty()) return -1;
    if (out_) *out_ = std::move(path);
    return 0;
  }

 private:
  std::string* out_;
};

}  // namespace

int KXBFilerAgent::getMountInfo(std::vector<KXBDevMountInfo>* mounts) {
  return sendCommand(
      kMountInfoCommand, 0, kOperatorId, [](KXBMessageIterator&) { return 0; },
      std::make_unique<MountInfoReader>(mounts));
}

int KXBFilerAgent::realPath(const std::string& path, std::string* resolved) {
  return sendCommand(
      kRealPathCommand, 0, kOperatorId, [&path](KXBMessageIterator& body) { return body.putValue(path, "path"); },
      std::make_unique<PathReader>(resolved));
}

}  // namespace KXB
