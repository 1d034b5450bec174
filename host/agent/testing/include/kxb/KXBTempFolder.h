// A fresh folder under /tmp for one test, removed with everything in it at destruction.
// Short paths on purpose: a Unix socket path must fit in 108 bytes.
#pragma once

#include <string>

namespace KXB {

class KXBTempFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit KXBTempFolder(const std::string& prefix = "kxb");
  ~KXBTempFolder();
  KXBTempFolder(const KXBTempFolder&) = delete;
  KXBTempFolder& operator=(const KXBTempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace KXB
