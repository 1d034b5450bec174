// KXBIPAddress: an address of an environment's network configuration as it travels in
// messages: the address text and its netmask text, both kept as given.
#pragma once

#include <string>

namespace KXB {

class KXBIPAddress {
 public:
  KXBIPAddress() = default;
  explicit KXBIPAddress(std::string address, std::string netmask = std::string())
      : address_(std::move(address)), netmask_(std::move(netmask)) {}

  const std::string& address() const noexcept { return address_; }
  const std::string& netmask() const noexcept { return netmask_; }

  // Byte order of the address text, then of the netmask text.
  int compare(const KXBIPAddress& other) const noexcept {
    int c = address_.compare(other.address_);
    return c != 0 ? c : netmask_.compare(other.netmask_);
  }
  friend bool operator==(const KXBIPAddress& a, const KXBIPAddress& b) noexcept { return a.compare(b) == 0; }
  friend bool operator<(const KXBIPAddress& a, const KXBIPAddress& b) noexcept { return a.compare(b) < 0; }

 private:
  std::string address_;
  std::string netmask_;
};

}  // namespace KXB
