// KXN::KXNShareParams: where a virtual machine's device image lies on a file share: the
// path, the user and the password. The password is a secret: never log it.
// Plain value: no locking.
#pragma once

#include <string>

namespace KXN {

class KXNShareParams {
 public:
  KXNShareParams() = default;
  KXNShareParams(std::string path, std::string user, std::string password)
      : path(std::move(path)), user(std::move(user)), password(std::move(password)) {}

  std::string path;
  std::string user;
  std::string password;
};

}  // namespace KXN
