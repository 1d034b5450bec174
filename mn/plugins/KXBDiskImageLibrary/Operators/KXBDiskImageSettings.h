// KXBDiskImageSettings: the plug-in's settings, read from the host's configuration section
// data/disk_image_library/configuration, which both operators of the plug-in share:
//   sync_timeout          seconds a synchronisation holds a share (its lease), default 240
//   check_shares_timeout  seconds between two probes of every share, default 6000
//   smb_port              the TCP port smbclient connects to; absent: smbclient's own
//                         (KXBShareClientSettings, which the sample manager reads too)
// A missing key gives its default; a value that is not a positive number (or, for the port,
// above 65535) is refused with a log line and gives the default too: a zero period would
// run the probe on every turn of the event loop, a zero lease would let any probe break a
// running synchronisation.
// Plain value: no locking.
#pragma once

#include "kxb/KXBShareClientSettings.h"

namespace KXB {

struct KXBDiskImageSettings {
  static constexpr int kDefaultSyncTimeout = 240;
  static constexpr int kDefaultCheckSharesTimeout = 6000;

  int syncTimeout = kDefaultSyncTimeout;
  int checkSharesTimeout = kDefaultCheckSharesTimeout;
  KXBShareClientSettings shareClient;  // given to every library object the operators make

  // The settings of a configuration; null gives the defaults.
  static KXBDiskImageSettings read(const KXBMessage* configuration);
};

}  // namespace KXB
