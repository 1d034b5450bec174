// KXBConfiguration: the host's view of its group: the own node and the slave nodes, as the
// host's configuration names them (<group> of kxbagent.xml, entered into the node
// directory at start). getLocalConfig is the process's one view; it reads the directory
// on every call, so it is current whenever asked. Thread-safe.
#pragma once

#include <set>

#include "kxb/KXBEIDList.h"
#include "kxb/KXBGUID.h"

namespace KXB {

class KXBConfiguration {
 public:
  static KXBConfiguration& getLocalConfig();
  // The own node's id (EID_LOCAL when the configuration names none).
  static KXBEID getLocalEID();

  // Adds the id of every slave node to slaves (what it held stays). Returns 0.
  int getGroupSlaves(std::set<KXBEID, KXBEnvIDComparator>& slaves) const;

 private:
  KXBConfiguration() = default;
};

}  // namespace KXB
