// KXN::KXNShareConnection: the share paths of virtual machine devices. A device image on
// a file share is named by a UNC path (\\server\share\dir\file); the mirror stores an
// optical disk's share as one samba-form location that carries the credentials the
// nodes need to reach it:
//     smb://<user>:<password>@server/share/dir/file
// with user and password percent-encoded (so any byte survives, ':' '@' '/' included)
// and the path's backslashes written as slashes.
//
// Secrets: the samba form holds the share password in clear, because the nodes must
// read it back; it goes to the database and never to a log.
#pragma once

#include <string>

#include "kxb/KXNShareParams.h"

namespace KXN {

class KXNShareConnection {
 public:
  // At least 3 characters, the first two backslashes.
  static bool isUNCPath(const std::string& path);
  // Starts with "smb://" and holds the credentials' '@'.
  static bool isSambaPath(const std::string& location);
  // The samba form of params (params.path a UNC path).
  static std::string convertToSamba(const KXNShareParams& params);
  // The parameters back from a samba form; all empty when the text is not one.
  static KXNShareParams convertFromSamba(const std::string& location);
};

}  // namespace KXN
