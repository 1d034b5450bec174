// The <group> section of the host's configuration: the own node's id and the slave nodes
// of the group with the Unix socket their hosts serve on. Nodes are reached over Unix
// sockets only.
//
//   <group>
//     <eid>0a1b2c3d-0000-4000-8000-000000000001</eid>     the own node (optional)
//     <slave>
//       <eid>0a1b2c3d-0000-4000-8000-000000000002</eid>
//       <socket>/var/lib/node2/kxbagent.sock</socket>      relative: to the file's folder
//       <uid>1002</uid>     the user that node's host runs as (optional: the same as this one's)
//     </slave>
//   </group>
//
// enter() puts it into the node directory (KXBNodeDirectory): the own id, and a Unix
// transport per slave, which talks only to a peer running as the slave's user. Plain value.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "kxb/KXBGUID.h"

namespace KXB {

class KXBMessageIterator;

struct KXBGroupConfiguration {
  struct Slave {
    KXBEID eid;
    std::string socketPath;
    std::optional<uid_t> peerUid;  // none: this process's effective uid
  };

  // Reads <group> below the iterator's element (absent: an empty group). Throws
  // std::runtime_error naming what is wrong: an id that is no identifier, a slave without
  // a socket or one whose path does not fit a socket address, a <uid> that is no user id,
  // a slave given twice or with the own id.
  static KXBGroupConfiguration read(const KXBMessageIterator& root, const std::string& configFolder);

  void enter() const;

  std::optional<KXBEID> localEID;
  std::vector<Slave> slaves;
};

}  // namespace KXB
