/*
 * Reads the optional <group> section into a local node identifier and a list of slaves, then
 * registers both with the process-wide node directory. read() validates everything and throws with
 * the offending node's name, so enter() runs only on a complete configuration.
 */
#include "kxb/KXBGroupConfiguration.h"

#include <sys/un.h>

#include <cstdint>
#include <set>
#include <stdexcept>

#include "kxb/KXBMessageIterator.h"
#include "kxb/KXBNodeDirectory.h"
#include "kxb/KXBUnixNodeTransport.h"

namespace KXB {

namespace {

KXBEID readEID(const KXBMessageIterator& it, const std::string& where) {
  std::string text;
  KXBEID eid;
  if (it.getValue(text, "eid") != 0 || !eid.fromString(text) || !eid.isValid())
    throw std::runtime_error(where + ": <eid> is not a node identifier");
  return eid;
}

}  // namespace

KXBGroupConfiguration KXBGroupConfiguration::read(const KXBMessageIterator& root, const std::string& configFolder) {
  KXBGroupConfiguration group;
  // No <group> section is not an error: the result has no local identifier and no slaves, and
  // enter() then changes nothing.
  if (root.seek("group") != 0) return group;
  if (root.hasChild("eid") == 0) group.localEID = readEID(root, "group");
  std::set<KXBEID> seen;
  for (int more = root.firstChild("slave"); more == 0; more = root.nextSibling("slave")) {
    Slave slave;
    slave.eid = readEID(root, "group slave");
    const std::string name = "group slave " + slave.eid.toString();
    if (root.getValue(slave.socketPath, "socket") != 0 || slave.socketPath.empty())
      throw std::runtime_error(name + " has no <socket>");
    if (slave.socketPath.front() != '/') slave.socketPath = configFolder + "/" + slave.socketPath;
    // Checked after the folder is prepended, since the joined path is what gets used. Equality is
    // refused too because the terminating zero needs a byte: with a 108-byte sun_path, 107
    // characters is the longest path accepted.
    if (slave.socketPath.size() >= sizeof(sockaddr_un::sun_path))
      throw std::runtime_error(name + ": socket path too long for a Unix socket");
    if (root.hasChild("uid") == 0) {
      std::int32_t uid = -1;
      if (root.getValueInt(uid, "uid") != 0 || uid < 0)
        throw std::runtime_error(name + ": <uid> is not a user id (a whole number of at least 0)");
      slave.peerUid = static_cast<uid_t>(uid);
    }
    // The comparison with the own node relies on localEID having been read before this loop.
    if (!seen.insert(slave.eid).second || (group.localEID && *group.localEID == slave.eid))
      throw std::runtime_error(name + " is given twice or is the own node");
    group.slaves.push_back(std::move(slave));
  }
  // seek() moved the caller's iterator, so it is put back at the root for the next reader.
  root.toRoot();
  return group;
}

void KXBGroupConfiguration::enter() const {
  KXBNodeDirectory& directory = KXBNodeDirectory::instance();
  if (localEID) directory.setLocalEID(*localEID);
  for (const Slave& slave : slaves) directory.addSlave(slave.eid, new KXBUnixNodeTransport(slave.socketPath, slave.peerUid, slave.eid.toString()));
}

}  // namespace KXB
