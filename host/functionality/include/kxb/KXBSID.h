// KXBSID: a security identifier held as bytes. Plain value; ordered by its bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace KXB {

class KXBSID {
 public:
  KXBSID() = default;
  explicit KXBSID(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  bool empty() const noexcept { return bytes_.empty(); }

  friend bool operator==(const KXBSID& a, const KXBSID& b) { return a.bytes_ == b.bytes_; }
  friend bool operator<(const KXBSID& a, const KXBSID& b) { return a.bytes_ < b.bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace KXB
