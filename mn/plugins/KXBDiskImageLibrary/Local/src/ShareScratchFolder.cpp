/*
 * Gives an operation a private local folder and removes it at the end of the object's life. The
 * constructor makes the folder, file registers the paths to delete, and the destructor unlinks
 * those before it removes the folder. After a failed constructor the folder name stays empty, so
 * callers test ok first.
 */
#include "ShareScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kxb/ErrorMessage.h"

namespace KXB {

namespace {

// A folder whose path would need quoting inside a command string is not used.
bool usableBase(const char* base) {
  if (base == nullptr || *base != '/') return false;
  return std::strpbrk(base, "\";\r\n") == nullptr;
}

}  // namespace

ShareScratchFolder::ShareScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(usableBase(base) ? base : "/tmp") + "/kxb-share-XXXXXX";
  // mkdtemp makes the folder 0700.
  if (::mkdtemp(pattern.data()) == nullptr) {
    setErrorMessage("Can't generate unique file name: %s", std::strerror(errno));
    return;
  }
  m_folder = pattern;
}

ShareScratchFolder::~ShareScratchFolder() {
  if (m_folder.empty()) return;
  // rmdir removes only an empty folder, so the registered files go first.
  for (const std::string& path : m_files) ::unlink(path.c_str());
  ::rmdir(m_folder.c_str());
}

std::string ShareScratchFolder::file(const std::string& name) {
  std::string path = m_folder + "/" + name;
  // Registered before the file exists, so that a partly written one is deleted too.
  m_files.push_back(path);
  return path;
}

int ShareScratchFolder::writePrivateFile(const std::string& name, const std::string& content) {
  const std::string path = file(name);
  // O_EXCL refuses a path that already exists, and mode 0600 limits access to the owner.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    setErrorMessage("Can't create temporary file '%s': %s", path.c_str(), std::strerror(errno));
    return -1;
  }
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      setErrorMessage("Can't create temporary file '%s': %s", path.c_str(), std::strerror(errno));
      ::close(fd);
      return -1;
    }
    // A write may take only part of the data; the loop continues from there.
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : -1;
}

}  // namespace KXB
