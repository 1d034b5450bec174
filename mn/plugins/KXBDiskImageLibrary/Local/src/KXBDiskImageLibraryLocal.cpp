// The share registry: add, set, get, list and delete shares, and the library's own writes
// of a share's status and time.
#include "kxb/KXBDiskImageLibraryLocal.h"

#include <optional>

#include "DiskImageRows.h"
#include "SmbClientRun.h"
#include "kxb/Debug.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASTime.h"

namespace KXB {

namespace {

// The values no stored share may hold, judged on the share as it will be stored (for a
// change: the stored share with the request's fields over it): a path smbclient could
// misread, a user or password it could not be handed (smbclient reads a '%' in a user name
// as the start of a password; a line break ends a credentials line), a user without a
// password (that would silently log in as a guest elsewhere).
// The texts never echo a password, nor a user that could hold one.
int refuseClientValues(const KXBFileShare& share) {
  std::string service, folder;
  if (share.path.isSpecified() && !SmbClient::splitSafeSharePath(share.path.get(), service, folder)) {
    setErrorMessage("path of file share is not a UNC path with a safe host and share name: '%s'",
                    share.path.get().c_str());
    return KXBDiskImageLibraryLocal::kBadFileShare;
  }
  const std::string& user = share.user.get();
  if (const char* why = SmbClient::refusedCredentials(user, share.password.get())) {
    setErrorMessageText(why);
    return KXBDiskImageLibraryLocal::kBadFileShare;
  }
  if (!user.empty() && share.password.get().empty()) {
    setErrorMessage("password of file share should be specified with its user '%s'", user.c_str());
    return KXBDiskImageLibraryLocal::kBadFileShare;
  }
  return 0;
}

// A status a client may set: not 2, which only a synchronisation holds (a stored 2 stays
// while the client changes other fields), nor a value no share takes.
int refuseClientStatus(const KXBFileShare& change) {
  if (!change.status.isSpecified()) return 0;
  const int status = change.status.get();
  if (status == FileShareSynchronizing) {
    setErrorMessage("status of file share can't be set to synchronizing");
    return KXBDiskImageLibraryLocal::kBadFileShare;
  }
  if (status != FileShareOnline && status != FileShareUnavailable && status != FileShareNotWritable) {
    setErrorMessage("status of file share should be 0 (online), 1 (unavailable) or 3 (not writable), not %d", status);
    return KXBDiskImageLibraryLocal::kBadFileShare;
  }
  return 0;
}

// The stored share with the specified fields of a change over it.
void overlay(KXBFileShare& stored, const KXBFileShare& change) {
  auto take = [](auto& to, const auto& from) {
    if (from.isSpecified()) to = from;
  };
  take(stored.name, change.name);
  take(stored.path, change.path);
  take(stored.text, change.text);
  take(stored.user, change.user);
  take(stored.password, change.password);
  take(stored.status, change.status);
  take(stored.time, change.time);
  take(stored.flags, change.flags);
  take(stored.size, change.size);
}

// The refusal of a share whose path and flags another share has.
int duplicateShare() {
  setErrorMessage("Share with specified path is already exist");
  return KXBDiskImageLibraryLocal::kBadFileShare;
}

bool isTemplateStorage(const KXBFileShare& share) {
  return share.flags.isSpecified() && (share.flags.get() & FileShareTemplateStorage) != 0;
}

// A share marked as stored twice (before the key on path and flags existed) comes under
// the key again once its path or flags change, so that change is judged like any other.
constexpr const char* kPutUnderPathKey = "UPDATE FileShare SET registered_twice = 0 WHERE id = ?";

// One of several storage shares stored before the key on the storage existed comes under it
// again once its flags lose bit 8, so that setting the bit later is judged like any other.
constexpr const char* kPutUnderStorageKey =
    "UPDATE FileShare SET storage_twice = 0 WHERE id = ? AND (flags IS NULL OR flags & 8 = 0)";

// The lease test and the write in one statement: the row is written only when it is not at
// status 2 with a time after the cut (lease seconds ago). A NULL status or time is no lease.
constexpr const char* kTakeLease =
    "UPDATE FileShare SET status = ?, status_time = ? WHERE id = ? AND "
    "(status IS NULL OR status <> ? OR status_time IS NULL OR status_time <= ?)";
constexpr const char* kStoreUnleased =
    "UPDATE FileShare SET status = ? WHERE id = ? AND "
    "(status IS NULL OR status <> ? OR status_time IS NULL OR status_time <= ?)";

}  // namespace

KXBDiskImageLibraryLocal::KXBDiskImageLibraryLocal(const KXBAccessProviderSP& accessProvider)
    : KXBRequestModificatorLocal<KXBDiskImageLibrary>(accessProvider) {}

KXBDiskImageLibraryLocal::~KXBDiskImageLibraryLocal() = default;

int KXBDiskImageLibraryLocal::getFileShare(KXBFileShare* share, const KXBFileShareID& id) {
  if (!KXB_CHECK(KXB_COMPONENT, share != nullptr)) return kBadFileShare;
  try {
    KXBRdbmsTran tran;
    FileShare row;
    ASCursor cursor(*tran, row);
    cursor.Filter().Where(row.Attr(row.id) == guidToRDBMSGuid(id));
    if (!cursor.Fetch()) {
      setErrorMessage("Can't find file share with specified ID");
      return kNoFileShare;
    }
    DiskImageRows::read(row, *share);
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

int KXBDiskImageLibraryLocal::listFileShares(KXBFileShareIDList* ids) {
  if (!KXB_CHECK(KXB_COMPONENT, ids != nullptr)) return kBadFileShare;
  try {
    KXBRdbmsTran tran;
    FileShare row;
    ASCursor cursor(*tran);
    cursor.Filter().Project({row.Attr(row.id)});
    while (cursor.Fetch()) ids->insert(rdbmsGuidToGuid(row.id.Get()));
    return 0;
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
}

int KXBDiskImageLibraryLocal::refuseSecondStorage(const KXBGUID& self) {
  std::optional<KXBFileShare> storage;
  try {
    KXBRdbmsTran tran;
    FileShare row;
    ASCursor cursor(*tran, row);
    while (cursor.Fetch()) {
      KXBFileShare share;
      DiskImageRows::read(row, share);
      if (share.id.get() == self || !isTemplateStorage(share)) continue;
      // Where a database holds several already, the storage is the one with the smallest id.
      if (!storage || share.id.get() < storage->id.get()) storage = share;
    }
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
  if (!storage) return 0;
  setErrorMessage(
      "file share '%s' (%s, ID %s) is the Library Template Storage: unregister it first to make another share the "
      "storage",
      storage->name.get().c_str(), storage->path.get().c_str(), storage->id.get().toString().c_str());
  return kBadFileShare;
}

int KXBDiskImageLibraryLocal::refusedByKey(const KXBFileShare& written) {
  if (isTemplateStorage(written))
    if (int rc = refuseSecondStorage(written.id.get()); rc != 0) return rc;
  return duplicateShare();
}

int KXBDiskImageLibraryLocal::setFileShare(const KXBFileShare& share, bool sync) {
  return writeFileShare(share, sync, true);
}

int KXBDiskImageLibraryLocal::writeFileShare(const KXBFileShare& share, bool sync, bool fromClient) {
  if (!share.id.isSpecified()) {
    setErrorMessage("ID of file share should be specified");
    return kBadFileShare;
  }
  KXBFileShare copy = share;
  if (copy.path.isSpecified()) KXBShareConnection::normalizePath(copy.path.get());
  if (fromClient) {
    if (int rc = DiskImageRows::refuseOverlong(copy); rc != 0) return rc;
    if (int rc = refuseClientStatus(copy); rc != 0) return rc;
    // Checked as it will be stored: a change of the user alone must not leave a user
    // without a password behind.
    KXBFileShare stored;
    if (int rc = getFileShare(&stored, copy.id.get()); rc != 0) {
      if (rc == kNoFileShare) setErrorMessage("Can't set file share with specified ID");
      return rc;
    }
    const bool wasStorage = isTemplateStorage(stored);
    overlay(stored, copy);
    if (int rc = refuseClientValues(stored); rc != 0) return rc;
    if (!wasStorage && isTemplateStorage(stored))
      if (int rc = refuseSecondStorage(copy.id.get()); rc != 0) return rc;
  }
  try {
    KXBRdbmsTran tran;
    FileShare row;
    DiskImageRows::write(copy, row);
    if (tran->Update(row) == 0) {
      setErrorMessage("Can't set file share with specified ID");
      return kNoFileShare;
    }
    if (copy.path.isSpecified() || copy.flags.isSpecified()) tran->Execute(kPutUnderPathKey, {row.id});
    if (copy.flags.isSpecified()) tran->Execute(kPutUnderStorageKey, {row.id});
    tran.commit();
  } catch (const AException& e) {
    if (e.code() == DiskImageRows::kDuplicateKey) return refusedByKey(copy);
    return DiskImageRows::databaseError(e);
  }
  return sync ? syncFileShare(copy.id.get()) : 0;
}

int KXBDiskImageLibraryLocal::setFileShareStatus(const KXBGUID& id, int status) {
  KXBFileShare share;
  share.id = id;
  share.status = status;
  return writeFileShare(share, false, false);
}

int KXBDiskImageLibraryLocal::updateFileShareTime(const KXBGUID& id) {
  KXBFileShare share;
  share.id = id;
  share.time = DiskImageRows::now();
  return writeFileShare(share, false, false);
}

int KXBDiskImageLibraryLocal::writeUnlessLeased(const KXBGUID& id, FileShareStatus status, bool takeLease,
                                                bool* written) {
  const long now = DiskImageRows::now();
  const ASInt value(static_cast<int>(status));
  const ASTime time(static_cast<std::time_t>(now));
  const ASGuid key(guidToRDBMSGuid(id));
  const ASInt leased(static_cast<int>(FileShareSynchronizing));
  const ASTime cut(static_cast<std::time_t>(now - m_syncLease));
  try {
    KXBRdbmsTran tran;
    *written = (takeLease ? tran->Execute(kTakeLease, {value, time, key, leased, cut})
                          : tran->Execute(kStoreUnleased, {value, key, leased, cut})) != 0;
    tran.commit();
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
  if (*written) return 0;
  // Nothing matched: the share is leased, or it is gone.
  KXBFileShare share;
  return getFileShare(&share, id);
}

int KXBDiskImageLibraryLocal::addFileShare(KXBFileShareID* id, const KXBFileShare& share, bool sync) {
  if (!KXB_CHECK(KXB_COMPONENT, id != nullptr)) return kBadFileShare;
  KXBFileShare copy = share;
  KXBGUID newId;
  if (newId.generate() != 0) {
    setErrorMessage("can't generate ID for file share");
    return kBadFileShare;
  }
  copy.id = newId;
  copy.status = static_cast<int>(FileShareUnavailable);
  if (copy.path.isSpecified()) KXBShareConnection::normalizePath(copy.path.get());
  if (int rc = DiskImageRows::refuseOverlong(copy); rc != 0) return rc;
  if (int rc = refuseClientValues(copy); rc != 0) return rc;
  // Credentials come as a pair; without a user the share is reached as a guest.
  if (copy.user.get().empty()) {
    copy.user = std::string();
    copy.password = std::string();
  }
  getContextLocal()->freportProgress("Adding file share '%s'", copy.name.get().c_str());

  KXBFileShareIDList existing;
  if (int rc = listFileShares(&existing); rc != 0) return rc;
  for (const KXBGUID& other : existing) {
    KXBFileShare known;
    if (int rc = getFileShare(&known, other); rc != 0) return rc;
    if (known.path.sameAs(copy.path) && known.flags.sameAs(copy.flags)) return duplicateShare();
  }
  if (isTemplateStorage(copy))
    if (int rc = refuseSecondStorage(newId); rc != 0) return rc;
  // The looks above only spare the common case a failed insert: an addition of the same
  // path and flags, or of another storage, running at once passes them too, and the
  // table's keys refuse the later insert.
  try {
    KXBRdbmsTran tran;
    FileShare row;
    DiskImageRows::write(copy, row);
    tran->Insert(row);
    tran.commit();
  } catch (const AException& e) {
    if (e.code() == DiskImageRows::kDuplicateKey) return refusedByKey(copy);
    return DiskImageRows::databaseError(e);
  }
  if (sync) {
    if (int rc = syncFileShare(copy); rc != 0) {
      // The share stays registered; the client learns its id only from this text.
      const std::string why = getErrorMessage();
      setErrorMessage("%s (the file share stays registered with ID %s)", why.c_str(), newId.toString().c_str());
      return rc;
    }
  }
  *id = newId;
  return 0;
}

int KXBDiskImageLibraryLocal::delFileShares(const KXBFileShareIDList& ids) {
  bool templateStorage = false;
  try {
    KXBRdbmsTran tran;
    for (const KXBGUID& id : ids) {
      KXBFileShare share;
      if (getFileShare(&share, id) == 0 && (share.flags.get() & FileShareTemplateStorage) != 0) templateStorage = true;
      getContextLocal()->freportProgress("Unregistering file share '%s'", share.name.get().c_str());
      FileShare row;
      row.id = guidToRDBMSGuid(id);
      if (tran->Delete(row) == 0) {
        setErrorMessage("Can't find ID");
        return kNoFileShare;
      }
    }
    tran.commit();
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
  if (templateStorage && sampleManagerSyncFileShare() != 0) return kDatabaseError;
  return 0;
}

}  // namespace KXB
