// KXN::KXNShareConnection: the share paths of virtual machine devices. A device image on
// a file share is named by a UNC path (\\server\share\dir\file); the mirror stores an
// optical disk's share as one samba-form location that carries the credentials the
// nodes need to reach it: the device image location form of KXB::ShareLocation
// (user and password percent-encoded).
//
// Secrets: the samba form holds the share password, because the nodes must read it back;
// it goes to the database and never to a log.
#pragma once

#include <string>

#include "kxb/KXBShareLocation.h"
#include "kxb/KXNShareParams.h"

namespace KXN {

class KXNShareConnection {
 public:
  // At least 3 characters, the first two backslashes.
  static bool isUNCPath(const std::string& path) { return KXB::ShareLocation::isUNCPath(path); }
  // Starts with "smb://" and holds the credentials' '@'.
  static bool isSambaPath(const std::string& location) { return KXB::ShareLocation::isDeviceImageLocation(location); }
  // The samba form of params (params.path a UNC path).
  static std::string convertToSamba(const KXNShareParams& params) {
    return KXB::ShareLocation::makeDeviceImageLocation(params);
  }
  // The parameters back from a samba form; all empty when the text is not one.
  static KXNShareParams convertFromSamba(const std::string& location) {
    return KXB::ShareLocation::readDeviceImageLocation(location);
  }
};

}  // namespace KXN
