// Connection records: what a connection to a node is opened with.
// KXBConnectivityInfo: an address, a second text and a port. KXBConnectionInfo adds the
// caller's authentication and a session name; KXBAgentConnectionInfo is the record of a
// node's agent, built from the node's id (its address is the id's text form; the node
// directory turns it into the node's socket). Plain values.
#pragma once

#include <string>

#include "kxb/KXBAuthName.h"
#include "kxb/KXBGUID.h"
#include "kxb/KXBProperty.h"

namespace KXB {

class KXBConnectivityInfo {
 public:
  KXBConnectivityInfo() = default;
  KXBConnectivityInfo(std::string address, std::string second, int port)
      : address(std::move(address)), second(std::move(second)), port(port) {}
  KXBConnectivityInfo(const KXBConnectivityInfo&) = default;
  KXBConnectivityInfo& operator=(const KXBConnectivityInfo&) = default;
  virtual ~KXBConnectivityInfo() = default;

  std::string address;  // empty: none given
  std::string second;
  int port = 0;
};

class KXBConnectionInfo : public KXBConnectivityInfo {
 public:
  KXBProperty<KXBAuthName> authName;
  std::string session;
};

class KXBAgentConnectionInfo : public KXBConnectionInfo {
 public:
  // The invalid id stands for the own node and leaves the address empty.
  explicit KXBAgentConnectionInfo(const KXBEID& node) : node(node) {
    if (node.isValid()) address = node.toString();
  }

  KXBEID node;
};

}  // namespace KXB
