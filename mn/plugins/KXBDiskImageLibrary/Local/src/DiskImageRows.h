// Records <-> rows of the disk image library's tables. Reading sets every field whose
// column is not NULL (and marks it specified); a NULL column leaves the field unspecified.
// Writing assigns only the specified fields, so an update touches nothing else.
#pragma once

#include "kxb/KXBDiskImage.h"
#include "kxb/KXBFileShare.h"
#include "schema/diskimages/DiskImage.h"
#include "schema/diskimages/FileShare.h"

class AException;

namespace KXB::DiskImageRows {

void read(const FileShare& row, KXBFileShare& share);
void write(const KXBFileShare& share, FileShare& row);
void read(const DiskImage& row, KXBDiskImage& image);
void write(const KXBDiskImage& image, DiskImage& row);

// 0 when every specified text of the record fits its column; otherwise 400 with the
// last-error text naming the first that does not and its limit (a password by its field
// only). Checked before a write, so the database never refuses a client's text as a
// failure of ours.
int refuseOverlong(const KXBFileShare& share);
int refuseOverlong(const KXBDiskImage& image);

// The current time in whole seconds, from KXB::Clock.
long now();

// The server's code for a write that a unique key refused (ER_DUP_ENTRY).
constexpr unsigned int kDuplicateKey = 1062;

// Reports a database failure (onRdbmsError) and gives the library's code for it, 10500.
int databaseError(const AException& error);

}  // namespace KXB::DiskImageRows
