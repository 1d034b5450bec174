// KXBFileShare: a registered SMB file share of the disk image library, as clients send
// and receive it (element 2251 of the disk image library's messages) and as the library
// stores it (table FileShare). Every field is optional: an update writes only the
// specified ones. FileShareStatus gives the numbers the status field holds.
// The password is a secret: whoever hands a share to a client decides whether it goes.
// Plain value: no locking; one thread at a time uses a given record.
#pragma once

#include <set>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBOptionalProperty.h"

namespace KXB {

enum FileShareStatus {
  FileShareOnline = 0,         // answered and, when asked to be writable, took the probe file
  FileShareUnavailable = 1,    // did not answer; also every newly added share
  FileShareSynchronizing = 2,  // held by a synchronisation for the lease seconds after its time
  FileShareNotWritable = 3,    // answered but refused the probe file
};

// Bits of KXBFileShare::flags; other bits are stored and ignored.
enum FileShareFlags {
  FileShareWritableCheck = 0x2,   // the probe writes "kem.info" and reports 3 when it cannot
  FileShareImageLibrary = 0x4,    // synchronisation scans for ".iso" and ".dmg" files
  FileShareTemplateStorage = 0x8, // the Library Template Storage: the sample manager is told
};

struct KXBFileShare {
  KXBOptionalProperty<KXBGUID> id;
  KXBOptionalProperty<std::string> name;      // display name, shown in progress texts
  KXBOptionalProperty<std::string> path;      // UNC path, stored normalised
  KXBOptionalProperty<std::string> text;      // the client's free text
  KXBOptionalProperty<std::string> user;
  KXBOptionalProperty<std::string> password;
  KXBOptionalProperty<int> status;            // a FileShareStatus
  KXBOptionalProperty<long> time;             // seconds since the epoch: the lease's start
  KXBOptionalProperty<int> flags;             // FileShareFlags
  KXBOptionalProperty<long long> size;        // bytes of every image the last scan found
};

using KXBFileShareID = KXBGUID;
using KXBFileShareIDList = std::set<KXBGUID>;

}  // namespace KXB
