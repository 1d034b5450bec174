// KXBShareClientSettings: what the share client (KXBShareConnection) is told by whoever
// makes a connection. The share client keeps no settings of its own: the disk image
// library's operators read them at reconfigure and hand them to each library object they
// make, which passes them to every connection; the sample manager reads the same section.
// Plain value: no locking.
#pragma once

namespace KXB {

class KXBMessage;
class KXBMessageIterator;

// The whole-number setting key of the disk image library's configuration section when it
// is there and lies in [1, most]; otherwise fallback (a value out of range is logged).
int readDiskImageLibrarySetting(const KXBMessageIterator& root, const char* key, int most, int fallback);

struct KXBShareClientSettings {
  int port = 0;  // the TCP port smbclient connects to (-p); 0 leaves smbclient's own choice

  // The settings in the host configuration's section data/disk_image_library/configuration:
  //   smb_port   the port; absent: smbclient's own. A value that is not a whole number from
  //              1 to 65535 is refused with a log line and gives the default.
  // Null gives the defaults.
  static KXBShareClientSettings read(const KXBMessage* configuration);
};

}  // namespace KXB
