#include "DiskImageRows.h"

#include "kxb/Clock.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/RdbmsGuid.h"

namespace KXB::DiskImageRows {

namespace {

template <typename T, typename Column, typename Convert>
void take(const Column& column, KXBOptionalProperty<T>& field, Convert convert) {
  if (column.IsNotNull()) field = static_cast<T>(convert(column.Get()));
}
template <typename T, typename Column>
void take(const Column& column, KXBOptionalProperty<T>& field) {
  take(column, field, [](const auto& v) { return v; });
}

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

long now() { return static_cast<long>(Clock::clock::to_time_t(Clock::now())); }

int databaseError(const AException& error) {
  onRdbmsError(error);
  return 10500;
}

}  // namespace KXB::DiskImageRows
