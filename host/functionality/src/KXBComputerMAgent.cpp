/*
 * Fetches the list of disks with their partitions from the operator. getDisks sends the command
 * with nothing added to the request, and DisksReader walks the answer's disk elements and the
 * partition elements nested in each.
 */
#include "kxb/KXBComputerMAgent.h"

#include <utility>

namespace KXB {

namespace {

int readPartition(const KXBMessageIterator& at, KXBDiskPartition& partition) {
  if (at.getValue(partition.device, "device") != 0 || at.getValue(partition.mountPoint, "mount_point") != 0)
    return -1;
  // hasChild gives 0 for a present child: a missing size or free keeps the record's default, while
  // a present but unreadable one fails the whole answer.
  if (at.hasChild("size") == 0 && at.getValueInt64(partition.size, "size") != 0) return -1;
  if (at.hasChild("free") == 0 && at.getValueInt64(partition.free, "free") != 0) return -1;
  return 0;
}

class DisksReader : public KXBMsgReader {
 public:
  explicit DisksReader(std::vector<KXBDisk>* out) : out_(out) {}
  int read(KXBMessageIterator& answer) override {
    std::vector<KXBDisk> disks;
    KXBMessageIterator disk(answer);
    for (int more = disk.firstChild("disk"); more == 0; more = disk.nextSibling("disk")) {
      KXBDisk& read = disks.emplace_back();
      if (disk.getValue(read.name, "name") != 0) return -1;
      KXBMessageIterator partition(disk);
      for (int p = partition.firstChild("partition"); p == 0; p = partition.nextSibling("partition"))
        if (readPartition(partition, read.partitions.emplace_back()) != 0) return -1;
    }
    // Handed over only once everything was read, so a failed answer leaves the caller's vector
    // untouched.
    if (out_) *out_ = std::move(disks);
    return 0;
  }

 private:
  std::vector<KXBDisk>* out_;
};

}  // namespace

int KXBComputerMAgent::getDisks(std::vector<KXBDisk>* disks) {
  return sendCommand(
      kDisksCommand, 0, kOperatorId, [](KXBMessageIterator&) { return 0; }, std::make_unique<DisksReader>(disks));
}

}  // namespace KXB
