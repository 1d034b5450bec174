// DiskImage: one ".iso" or ".dmg" file on an image library share (table DiskImage).
// Columns by position (0-based), as the record's domain lists them.
#pragma once

#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASVStr.h"

class DiskImage : public ASRecord {
 public:
  DiskImage() : ASRecord(domain()) {}
  static const ASDomain& domain();

  ASGuid  id;            // 0: key
  ASGuid  fileShareId;   // 1: the share that holds it (column file_share_id)
  ASVStr  name;          // 2: file name
  ASVStr  text;          // 3: the client's free text (column comment)
  ASVStr  relativePath;  // 4: inside the share, backslash-separated (column relative_path)
  ASVStr  fullPath;      // 5: share path + '\' + relative path as scanned (column full_path)
  ASInt   enabled;       // 6: 0 or 1
  ASInt64 size;          // 7: bytes (column size_bytes)
};
