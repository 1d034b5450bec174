/*
 * Reads, writes and removes whole files through POSIX calls. Failures return -1 and leave a
 * message with the path and the system's reason for the calling thread.
 */
#include "kxb/FileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kxb/ErrorMessage.h"

namespace KXB {

namespace {

int fail(const char* what, const std::string& path) {
  // Saved first, as formatting the message may change errno.
  int saved = errno;
  setErrorMessage("can't %s '%s': %s", what, path.c_str(), std::strerror(saved));
  errno = saved;
  return -1;
}

}  // namespace

int file2str(const std::string& path, std::string& content, bool append) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("open", path);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int r = fail("read", path);
      ::close(fd);
      return r;
    }
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // Reached only after a complete read, so a failed one leaves content untouched.
  if (append)
    content += data;
  else
    content = std::move(data);
  return 0;
}

int str2file(const std::string& path, const std::string& content) {
  // Truncates at once: a later write failure leaves the file empty or partial, with the old
  // content gone.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail("create", path);
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t put = ::write(fd, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      int r = fail("write", path);
      ::close(fd);
      return r;
    }
    // A write may take fewer bytes than asked; the loop continues with the rest.
    p += put;
    left -= static_cast<std::size_t>(put);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return fail("write", path);
  return 0;
}

int removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return fail("remove", path);
  return 0;
}

}  // namespace KXB
