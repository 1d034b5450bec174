// The status probe of a share and its synchronisation: the lease (status 2 and a time),
// the scan for ".iso" and ".dmg" files and the reconciliation of the share's image rows.
#include <chrono>
#include <map>

#include "DiskImageRows.h"
#include "kxb/Debug.h"
#include "kxb/ErrorMessage.h"
#include "kxb/KXBDiskImageLibraryLocal.h"
#include "kxb/KXBRdbmsError.h"
#include "kxb/KXBRdbmsTran.h"
#include "kxb/KXBSampleMAgent.h"
#include "kxb/Log2.h"
#include "kxb/RdbmsGuid.h"
#include "sqbind/ASCursor.h"

namespace KXB {

namespace {


const std::pair<int, const char*> kStatusNames[] = {
    {FileShareOnline, "online"},
    {FileShareUnavailable, "unavailable"},
    {FileShareSynchronizing, "synchronizing"},
    {FileShareNotWritable, "not writable"},
    {FileShareNotWritable, ""},
};
// emplace keeps the first row of a status: the closing pair does not replace "not writable".
const std::map<int, std::string> fileShareStatusNames = [] {
  std::map<int, std::string> names;
  for (const auto& [status, name] : kStatusNames) names.emplace(status, name);
  return names;
}();

// Tells the request's client which folder is being listed, and keeps the share's lease
// alive while the scan runs: at every folder with images, and at any folder once a quarter
// of the lease has passed since the last renewal.
class ProgressReporter : public KXBShareConnection::Progress {
 public:
  ProgressReporter(KXBDiskImageLibraryLocal* library, KXBRequestContextLocalSP context, const KXBGUID& shareId)
      : m_library(library), m_context(std::move(context)), m_shareId(shareId), m_renewed(DiskImageRows::now()) {}

  void report(const std::string& folder) const override {
    renew();
    m_context->freportProgress(m_format.c_str(), folder.c_str());
  }
  void visit(const std::string&) const override {
    if (DiskImageRows::now() - m_renewed >= m_library->syncTimeout() / 4) renew();
  }

 private:
  void renew() const {
    m_library->updateFileShareTime(m_shareId);  // a failed renewal only shortens the lease
    m_renewed = DiskImageRows::now();
  }

  KXBDiskImageLibraryLocal* m_library;  // not owned; runs the scan
  KXBRequestContextLocalSP m_context;
  KXBGUID m_shareId;
  std::string m_format = "Listing disk images from '%s' folder...";
  mutable long m_renewed;  // when the lease was last renewed (seconds)
};

// How long one status request (the probe and the templates' look) may work on the share.
constexpr std::chrono::seconds kStatusTime{80};

int refuseSync(const std::string& state) {
  setErrorMessage("Can't synchronize file share: file share is %s", state.c_str());
  return KXBDiskImageLibraryLocal::kShareFailure;
}

}  // namespace

int KXBDiskImageLibraryLocal::sampleManagerSyncFileShare() {
  KXBSampleMAgent agent(EID_INVALID, getAccessProvider());
  return agent.sync(getProgressHandler(), "").syncFileShare();
}

void KXBDiskImageLibraryLocal::sampleManagerUpdateTemplatesStatus() {
  KXBSampleMAgent agent(EID_INVALID, getAccessProvider());
  (void)agent.sync(getProgressHandler(), "").updateTemplatesStatus();
}

int KXBDiskImageLibraryLocal::updateFileShareStatus(const KXBGUID& id, FileShareStatus* status) {
  KXBFileShare share;
  if (int rc = getFileShare(&share, id); rc != 0) return rc;
  if (!share.path.isSpecified()) {
    setErrorMessage("path of file share should be specified");
    return kBadFileShare;
  }
  FileShareStatus local = FileShareUnavailable;
  FileShareStatus& result = status != nullptr ? *status : local;
  if (share.status.isSpecified() && share.status.get() == FileShareSynchronizing && share.time.isSpecified() &&
      DiskImageRows::now() < share.time.get() + m_syncLease) {
    result = FileShareSynchronizing;
    return 0;
  }
  // The probe and the sample manager's look at the templates on the share share one time,
  // and a share the probe found down is not looked at again within it: a share that stopped
  // answering costs the request one time-out, not one per template.
  KXBShareConnection::TimeBound bound(kStatusTime);
  KXBShareConnection connection(m_shareClient);
  if (connection.connect(share.path.get(), share.user.get(), share.password.get()) != 0) {
    result = FileShareUnavailable;
    bound.markDown(share.path.get());
  } else if ((share.flags.get() & FileShareWritableCheck) != 0) {
    result = connection.putFile("kem.info", "writable access share") == 0 ? FileShareOnline : FileShareNotWritable;
  } else {
    result = FileShareOnline;
  }
  // A probe the host's stop cut short found nothing out: the stored status stays as it was.
  if (KXBShareConnection::stoppedByHost()) {
    setErrorMessage("The probe of file share '%s' did not finish: the host is stopping", share.name.get().c_str());
    return kShareFailure;
  }
  // The probe's own failure text stays the last error for a caller that refuses the share.
  const std::string probeText = getErrorMessage();
  if ((share.flags.get() & FileShareTemplateStorage) != 0) sampleManagerUpdateTemplatesStatus();
  bool stored = false;
  const int rc = writeUnlessLeased(id, result, false, &stored);
  if (rc != 0) return rc;
  // A synchronisation took the share while it was probed: its lease stands.
  if (!stored) result = FileShareSynchronizing;
  setErrorMessageText(probeText);
  return 0;
}

int KXBDiskImageLibraryLocal::isFileShareAccessible(bool* accessible, const KXBGUID& id) {
  if (!KXB_CHECK(KXB_COMPONENT, accessible != nullptr)) return kBadFileShare;
  FileShareStatus status = FileShareUnavailable;
  if (int rc = updateFileShareStatus(id, &status); rc != 0) return rc;
  *accessible = status == FileShareOnline;
  return 0;
}

int KXBDiskImageLibraryLocal::checkFileShares() {
  KXBFileShareIDList ids;
  if (int rc = listFileShares(&ids); rc != 0) return rc;
  int first = 0;
  std::string firstText;
  for (const KXBGUID& id : ids) {
    const int rc = updateFileShareStatus(id, nullptr);
    if (rc == 0) continue;
    // No later probe of the pass would run either.
    if (KXBShareConnection::stoppedByHost()) return rc;
    // A share that is down is stored as unavailable: its owner's business, not the host's.
    KXB_LOG2(KXB_COMPONENT).put(3, "[%s] probe of file share %s failed (%d): %s", __func__, id.toString().c_str(), rc,
                                getErrorMessage());
    if (first == 0) {
      first = rc;
      firstText = getErrorMessage();
    }
  }
  if (first != 0) setErrorMessageText(firstText);
  return first;
}

int KXBDiskImageLibraryLocal::syncFileShares(const KXBFileShareIDList& ids) {
  KXBFileShareIDList all = ids;
  if (all.empty())
    if (int rc = listFileShares(&all); rc != 0) return rc;
  for (const KXBGUID& id : all)
    if (int rc = syncFileShare(id); rc != 0) return rc;
  return 0;
}

int KXBDiskImageLibraryLocal::syncFileShare(const KXBGUID& id) {
  KXBFileShare share;
  if (int rc = getFileShare(&share, id); rc != 0) return rc;
  return syncFileShare(share);
}

int KXBDiskImageLibraryLocal::syncFileShare(const KXBFileShare& share) {
  const KXBGUID& id = share.id.get();
  int result = 0;
  if ((share.flags.get() & FileShareTemplateStorage) != 0 && sampleManagerSyncFileShare() != 0) result = kDatabaseError;
  FileShareStatus probed = FileShareUnavailable;
  if (int rc = updateFileShareStatus(id, &probed); rc != 0) return rc;
  if (probed != FileShareOnline && probed != FileShareNotWritable) {
    std::string state = fileShareStatusNames.at(probed);
    if (probed != FileShareSynchronizing) state += std::string(": ") + getErrorMessage();
    return refuseSync(state);
  }
  // Status and time go in one write, and only when no one took the lease since the probe:
  // of two synchronisations that probed at once, one scans and the other is refused.
  bool leased = false;
  if (int rc = writeUnlessLeased(id, FileShareSynchronizing, true, &leased); rc != 0) return rc;
  if (!leased) return refuseSync(fileShareStatusNames.at(FileShareSynchronizing));
  getContextLocal()->freportProgress("Synchronizing file share '%s'", share.name.get().c_str());
  if (result == 0 && (share.flags.get() & FileShareImageLibrary) != 0) result = syncFileShareImpl(share);
  const std::string text = getErrorMessage();
  const int restored = setFileShareStatus(id, probed);
  if (result != 0) {
    setErrorMessageText(text);
    return result;
  }
  return restored;
}

int KXBDiskImageLibraryLocal::syncFileShareImpl(const KXBFileShare& share) {
  if (!share.path.isSpecified()) {
    setErrorMessage("share path should be specified");
    return kBadFileShare;
  }
  KXBRequestContextLocalSP context = getContextLocal();
  // Made now, when the lease was last written, so that a slow connect or listing counts.
  ProgressReporter reporter(this, context, share.id.get());
  context->freportProgress("Connecting to share '%s'", share.name.get().c_str());
  KXBShareConnection connection(m_shareClient);
  if (int rc = connection.connect(share.path.get(), share.user.get(), share.password.get()); rc != 0) return rc;
  context->freportProgress("Getting file list");
  KXBFileInfoList files;
  if (int rc = connection.getFileListRecursive(&files, {".iso", ".dmg"}, reporter); rc != 0) return rc;
  long long total = 0;
  for (const auto& [path, size] : files) total += size;

  const Guid shareId = guidToRDBMSGuid(share.id.get());
  try {
    KXBRdbmsTran tran;
    {
      DiskImage row;
      ASCursor cursor(*tran);
      cursor.Filter().Project({row.Attr(row.id), row.Attr(row.relativePath)}).Where(row.Attr(row.fileShareId) == shareId);
      std::vector<Guid> gone;
      while (cursor.Fetch()) {
        // A known image keeps its row, enabled flag and text.
        if (files.erase(row.relativePath.Get()) == 0) gone.push_back(row.id.Get());
      }
      for (const Guid& id : gone) {
        DiskImage dead;
        dead.id = id;
        tran->Delete(dead);
      }
    }
    context->freportProgress("Adding found disk images");
    for (const auto& [path, size] : files) {
      if (path.starts_with('.')) continue;
      KXBGUID imageId;
      if (imageId.generate() != 0) {
        setErrorMessage("can't generate ID for disk image");
        return kBadDiskImage;
      }
      const std::size_t slash = path.find_last_of('\\');
      KXBDiskImage image;
      image.id = imageId;
      image.enabled = true;
      image.fileShareId = share.id.get();
      image.relativePath = path;
      image.fullPath = share.path.get() + "\\" + path;
      image.name = slash == std::string::npos ? path : path.substr(slash + 1);
      image.size = size;
      DiskImage row;
      DiskImageRows::write(image, row);
      try {
        tran->Insert(row);
      } catch (const AException& e) {
        // The share holds one row per path: a scan whose lease ran out meets rows another
        // scan added meanwhile, and the image is then known already. The server undid only
        // this statement.
        if (e.code() != DiskImageRows::kDuplicateKey) throw;
        KXB_LOG2(KXB_COMPONENT).put(2, "[%s] disk image '%s' of file share %s is known already", __func__, path.c_str(),
                                    share.id.get().toString().c_str());
      }
    }
    tran.commit();
  } catch (const AException& e) {
    return DiskImageRows::databaseError(e);
  }
  // Only the size: every other field may have been changed by a client meanwhile.
  KXBFileShare sized;
  sized.id = share.id.get();
  sized.size = total;
  return writeFileShare(sized, false, false);
}

}  // namespace KXB
