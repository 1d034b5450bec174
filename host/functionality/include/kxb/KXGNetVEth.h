// KXG::KXGNetVEth: one virtual network interface of a container's configuration, its
// fields in the order the interface holds them. The two texts, two flags and the number
// are the node's; the mirror stores them as they come.
// Plain value: no locking.
#pragma once

#include <string>
#include <vector>

#include "kxb/KXBIPAddress.h"

namespace KXG {

class KXGNetVEth {
 public:
  friend bool operator==(const KXGNetVEth&, const KXGNetVEth&) = default;

  std::string name;
  std::vector<KXB::KXBIPAddress> addresses;  // address and netmask texts, in order
  std::string firstText;
  std::string secondText;
  bool firstFlag = false;
  bool secondFlag = false;
  int number = 0;
  std::vector<std::string> ipv4Addresses;  // address texts
  std::vector<std::string> ipv6Addresses;  // address texts
  bool lastFlag = false;
};

}  // namespace KXG
