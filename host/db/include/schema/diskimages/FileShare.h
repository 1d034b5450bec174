// FileShare: a registered SMB file share of the disk image library (table FileShare).
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

class FileShare : public ASRecord {
 public:
  FileShare() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;          // 0: key
  ASVStr  name;        // 1: display name
  ASVStr  path;        // 2: UNC path, normalised
  ASVStr  text;        // 3: the client's free text (column comment)
  ASVStr  user;        // 4: user name (column user_name)
  ASVStr  password;    // 5
  ASInt   status;      // 6: a KXB::FileShareStatus
  ASTime  time;        // 7: start of the synchronisation lease (column status_time)
  ASInt   flags;       // 8: KXB::FileShareFlags
  ASInt64 size;        // 9: bytes of the images the last scan found (column total_size)
};
