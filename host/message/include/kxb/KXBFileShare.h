// KXBFileShare: a registered SMB file share of the disk image library, as clients send
// and receive it (element 2251 of the disk image library's messages) and as the library
// stores it (table FileShare). Every field is optional: an update writes only the
// specified ones. FileShareStatus gives the numbers the status field holds.
// The password is a secret: whoever hands a share to a client decides whether it goes.
// Layout (each field a child of the share's element, marked namespace 308, type 374; a
// child is there exactly when its field is specified):
//   1010 id, 1011 name, 1012 text, 2252 path, 2253 user, 2254 password (plain text),
//   2255 status, 2256 time (seconds since the epoch), 2257 flags, 2258 size (bytes).
// Plain value: no locking; one thread at a time uses a given record.
#pragma once

#include <set>
#include <string>

#include "kxb/KXBGUID.h"
#include "kxb/KXBMessageIteratorDecl.h"
#include "kxb/KXBOptionalProperty.h"
#include "kxb/KXBWriterBase.h"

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
  static constexpr int kNamespace = 308;
  static constexpr int kType = 374;
  static constexpr int kIdElement = 1010;
  static constexpr int kNameElement = 1011;
  static constexpr int kTextElement = 1012;
  static constexpr int kPathElement = 2252;
  static constexpr int kUserElement = 2253;
  static constexpr int kPasswordElement = 2254;
  static constexpr int kStatusElement = 2255;
  static constexpr int kTimeElement = 2256;
  static constexpr int kFlagsElement = 2257;
  static constexpr int kSizeElement = 2258;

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

  // 0, or -1 when a present field is not of its form (the record is then unchanged).
  struct Reader {
    int operator()(const KXBMessageIterator& it, KXBFileShare& share) const;
  };
  // Writes the specified fields, the password included when it is specified.
  struct Writer : KXBWriterBase {
    static int getNSID() noexcept { return kNamespace; }
    static int getTypeID() noexcept { return kType; }
    int operator()(KXBMessageIterator& it, const KXBFileShare& share) const;
  };
};

// Field by field, the specified flags included.
bool operator==(const KXBFileShare& a, const KXBFileShare& b);

using KXBFileShareID = KXBGUID;
using KXBFileShareIDList = std::set<KXBGUID>;

}  // namespace KXB
