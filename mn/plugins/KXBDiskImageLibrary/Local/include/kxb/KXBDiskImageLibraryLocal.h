// KXBDiskImageLibraryLocal: the local implementation of the disk image library: the
// registry of SMB file shares (table FileShare), their status probe and synchronisation,
// and the disk images found on them (table DiskImage).
//
// Every operation runs a sequence of short database transactions of its own, one per step;
// a database failure is reported through onRdbmsError and returned as 10500. Shares are
// reached only through KXBShareConnection (smbclient), each with the share client's
// settings this object was given (setShareClientSettings; the operators give theirs).
//
// Concurrency: an object belongs to the one request that built it and takes no lock.
// Concurrent synchronisations of one share are fenced by the share's status 2 and its
// time (the lease): a share whose status is 2 and whose time is less than the lease ago is
// neither probed nor synchronised by anyone else. The lease is taken, and a probe's status
// stored, by one conditional statement each, so of two synchronisations that probed at
// once only one gets the lease, and a probe never overwrites a lease taken while it ran.
// A scan renews the time while it runs and writes back only what it owns (status, time,
// size), so a concurrent setFileShare stays.
// Clients cannot set status 2 themselves. Times come from KXB::Clock.
#pragma once

#include "kxb/KXBDiskImageLibrary.h"
#include "kxb/KXBRequestModificatorLocal.h"
#include "kxb/KXBShareClientSettings.h"

namespace KXB {

class KXBDiskImageLibraryLocal : public KXBRequestModificatorLocal<KXBDiskImageLibrary>,
                                 public virtual KXBDiskImageLibrary {
 public:
  // Result codes besides 0. The texts clients see come from the operator's table.
  static constexpr int kDatabaseError = 10500;   // also a failed sample-manager call
  static constexpr int kNoFileShare = 10502;     // a share id without a row
  static constexpr int kBadFileShare = 10503;    // missing id or path, refused values, duplicates
  static constexpr int kShareFailure = 10505;    // smbclient failed, or the share refuses to sync
  static constexpr int kNoDiskImage = 10506;     // an image or share URL that cannot be found
  static constexpr int kBadDiskImage = 10507;    // wrong disk image parameters
  static constexpr long kDefaultSyncLease = 240;

  explicit KXBDiskImageLibraryLocal(const KXBAccessProviderSP& accessProvider);
  ~KXBDiskImageLibraryLocal() override;
  KXBDiskImageLibraryLocal(const KXBDiskImageLibraryLocal&) = delete;
  KXBDiskImageLibraryLocal& operator=(const KXBDiskImageLibraryLocal&) = delete;

  // The lease in seconds; chains to the modifiers.
  KXBDiskImageLibraryLocal& setSyncTimeout(long seconds) noexcept {
    m_syncLease = seconds;
    return *this;
  }
  long syncTimeout() const noexcept { return m_syncLease; }
  // What every connection this object makes is given; chains like setSyncTimeout.
  KXBDiskImageLibraryLocal& setShareClientSettings(const KXBShareClientSettings& settings) noexcept {
    m_shareClient = settings;
    return *this;
  }
  const KXBShareClientSettings& shareClientSettings() const noexcept { return m_shareClient; }

  // Registry. One share is the Library Template Storage (flags bit 8): an addition with the
  // bit, or a change that sets it on another share, while a storage is registered is 10503.
  int addFileShare(KXBFileShareID* id, const KXBFileShare& share, bool sync) override;
  int delFileShares(const KXBFileShareIDList& ids) override;
  // Writes the specified fields. Refuses status 2 (only a synchronisation holds it) and a
  // user without a password.
  int setFileShare(const KXBFileShare& share, bool sync) override;
  int getFileShare(KXBFileShare* share, const KXBFileShareID& id) override;
  int listFileShares(KXBFileShareIDList* ids) override;
  int setFileShareStatus(const KXBGUID& id, int status);
  int updateFileShareTime(const KXBGUID& id);

  // Probe and synchronisation. A probe the host's stop cut short stores nothing and is 10505.
  int updateFileShareStatus(const KXBGUID& id, FileShareStatus* status) override;
  int isFileShareAccessible(bool* accessible, const KXBGUID& id) override;
  // Probes every share; goes on past a failing one (logged) and returns the first failure,
  // unless the host is stopping: then no later probe could run, and the pass ends there.
  int checkFileShares();
  int syncFileShares(const KXBFileShareIDList& ids) override;
  int syncFileShare(const KXBGUID& id);
  int syncFileShare(const KXBFileShare& share);
  int syncFileShareImpl(const KXBFileShare& share);

  // Disk images.
  int setDiskImage(const KXBDiskImage& image) override;
  int getDiskImage(KXBDiskImage* image, const KXBDiskImageID& id) override;
  int getDiskImageFullPath(std::string* path, const KXBDiskImageID& id) override;
  int listDiskImages(KXBDiskImageIDList* ids, const KXBFileShareIDList& shares) override;
  int findDiskImages(KXBDiskImageList* images, const KXBStringList& urls) override;
  int enableDiskImages(const KXBDiskImageIDList& ids, bool enable) override;
  int identifyDiskImage(KXBImageInfo* info, const std::string& path, const std::string& user,
                        const std::string& password) override;
  int findDiskImage(KXBOptionalProperty<KXBDiskImage>* image, const std::string& path, const std::string& user,
                    const std::string& password);

 private:
  // Writes the specified fields of the record into its row; the library's own writes
  // (status, time, size) pass through here without the client's refusals.
  int writeFileShare(const KXBFileShare& share, bool sync, bool fromClient);
  // Stores status unless another synchronisation holds the share's lease, tested and
  // written in one statement (its own transaction), so no one can take the lease in
  // between. takeLease: the status is 2 and the time becomes now (a new lease). *written
  // tells whether it was stored; a share without a row is 10502.
  int writeUnlessLeased(const KXBGUID& id, FileShareStatus status, bool takeLease, bool* written);
  // One share is the Library Template Storage (flags bit 8): 10503 naming the registered
  // storage when a share other than self is it, else 0. The table's key on the storage is
  // the fence against writes at once; this names the storage before a write and after the
  // key refused one.
  int refuseSecondStorage(const KXBGUID& self);
  // A write one of the table's unique keys refused: another storage, or another share of
  // the path and flags.
  int refusedByKey(const KXBFileShare& written);
  // Calls the own node's sample manager; 0 on success.
  int sampleManagerSyncFileShare();
  void sampleManagerUpdateTemplatesStatus();

  long m_syncLease = kDefaultSyncLease;  // seconds a status 2 holds after its time
  KXBShareClientSettings m_shareClient;
};

}  // namespace KXB
