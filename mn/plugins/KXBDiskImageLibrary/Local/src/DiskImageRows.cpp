/*
 * Copies file shares and disk images between the records that callers hold and the bound table
 * rows, in both directions, through small helpers that move a value only when it is present. The
 * length checks follow the same presence rule: they measure a record's texts against the columns
 * of an empty row and store nothing. A caught AException is reported and turned into one library
 * code. The functions keep no state of their own between calls.
 */
#include "DiskImageRows.h"

#include "kxb/Clock.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBColumnLimits.h"
#include "kxb/KXBErrors.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/AException.h"

namespace KXB::DiskImageRows {

namespace {

// A NULL column does not reset the field: whatever it held before the read stays, so a reused
// record keeps its old value there.
template <typename T, typename Column, typename Convert>
void take(const Column& column, KXBOptionalProperty<T>& field, Convert convert) {
  if (column.IsNotNull()) field = static_cast<T>(convert(column.Get()));
}
template <typename T, typename Column>
void take(const Column& column, KXBOptionalProperty<T>& field) {
  take(column, field, [](const auto& v) { return v; });
}

// The converter runs only for a specified field, so it needs no case for a missing value.
template <typename T, typename Column, typename Convert>
void give(const KXBOptionalProperty<T>& field, Column& column, Convert convert) {
  if (field.isSpecified()) column = convert(field.get());
}
template <typename T, typename Column>
void give(const KXBOptionalProperty<T>& field, Column& column) {
  give(field, column, [](const T& v) { return v; });
}

auto toGuid = [](const Guid& g) { return rdbmsGuidToGuid(g); };
auto fromGuid = [](const KXBGUID& g) { return guidToRDBMSGuid(g); };

}  // namespace

void read(const FileShare& row, KXBFileShare& share) {
  take(row.id, share.id, toGuid);
  take(row.name, share.name);
  take(row.path, share.path);
  take(row.text, share.text);
  take(row.user, share.user);
  take(row.password, share.password);
  take(row.status, share.status);
  take(row.time, share.time);
  take(row.flags, share.flags);
  take(row.size, share.size);
}

void write(const KXBFileShare& share, FileShare& row) {
  give(share.id, row.id, fromGuid);
  give(share.name, row.name);
  give(share.path, row.path);
  give(share.text, row.text);
  give(share.user, row.user);
  give(share.password, row.password);
  give(share.status, row.status);
  // The record counts seconds in a long and the column takes std::time_t; on reading, the
  // static_cast in take does the way back.
  give(share.time, row.time, [](long t) { return static_cast<std::time_t>(t); });
  give(share.flags, row.flags);
  give(share.size, row.size);
}

void read(const DiskImage& row, KXBDiskImage& image) {
  take(row.id, image.id, toGuid);
  take(row.fileShareId, image.fileShareId, toGuid);
  take(row.name, image.name);
  take(row.text, image.text);
  take(row.relativePath, image.relativePath);
  take(row.fullPath, image.fullPath);
  // Any non-zero value reads as true, while write stores exactly 1 or 0: a stored 5 that is read
  // and written back becomes 1.
  take(row.enabled, image.enabled, [](int v) { return v != 0; });
  take(row.size, image.size);
}

void write(const KXBDiskImage& image, DiskImage& row) {
  give(image.id, row.id, fromGuid);
  give(image.fileShareId, row.fileShareId, fromGuid);
  give(image.name, row.name);
  give(image.text, row.text);
  give(image.relativePath, row.relativePath);
  give(image.fullPath, row.fullPath);
  give(image.enabled, row.enabled, [](bool v) { return v ? 1 : 0; });
  give(image.size, row.size);
}

namespace {

// Texts go to the store only if set: an unspecified field's column is not written.
std::string_view given(const KXBOptionalProperty<std::string>& field) {
  // The view borrows the field's string, so the record must outlive the check.
  return field.isSpecified() ? std::string_view(field.get()) : std::string_view();
}

int refuseOverlong(std::initializer_list<KXBStoredText> texts) {
  try {
    if (const auto overflow = firstOverflow(texts)) {
      setErrorMessageText(overflow->c_str());
      return kErrorBadRequest;
    }
    return 0;
  } catch (const AException& e) {
    return databaseError(e);
  }
}

}  // namespace

int refuseOverlong(const KXBFileShare& share) {
  // This row is neither filled nor stored; it only supplies the columns to measure against. The
  // order of the list decides which text is reported when several are too long: name before path.
  FileShare row;
  return refuseOverlong({{"name of file share", row.Attr(row.name), given(share.name)},
                         {"path of file share", row.Attr(row.path), given(share.path)},
                         {"text of file share", row.Attr(row.text), given(share.text)},
                         {"user of file share", row.Attr(row.user), given(share.user)},
                         {"password of file share", row.Attr(row.password), given(share.password)}});
}

int refuseOverlong(const KXBDiskImage& image) {
  DiskImage row;
  return refuseOverlong({{"name of disk image", row.Attr(row.name), given(image.name)},
                         {"text of disk image", row.Attr(row.text), given(image.text)},
                         {"relative path of disk image", row.Attr(row.relativePath), given(image.relativePath)},
                         {"full path of disk image", row.Attr(row.fullPath), given(image.fullPath)}});
}

long now() { return static_cast<long>(Clock::clock::to_time_t(Clock::now())); }

// Callers that treat a duplicate key specially must look at the exception's code first, because
// 10500 no longer tells one failure from another.
int databaseError(const AException& error) {
  onRdbmsError(error);
  return 10500;
}

}  // namespace KXB::DiskImageRows
