/*
 * Creates the folder with mkdtemp, which picks an unused name and makes it accessible to its owner
 * only.
 */
#include "kxb/KXBTempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace KXB {

KXBTempFolder::KXBTempFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + ".XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
}

KXBTempFolder::~KXBTempFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace KXB
